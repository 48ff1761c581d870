// The order of events that EventSink.h states, as the tests' recorder
// checks it: traces that keep it, and the first fault of each that does not.
#include <gtest/gtest.h>

#include <string>

#include "EventTrace.h"

namespace {

struct Row {
    const char* trace;
    const char* fault; // "" for a trace in order; else the recorder's first line
};

const Row kRows[] = {
    {"beginNode TC_Header; value \"#VRML V2.0 utf8\"; endNode TC_Header", ""},
    {"beginNode Transform; beginField children; beginNode Shape; beginNode Box; endNode Box; "
     "endNode Shape; endField children; endNode Transform",
     ""},
    {"def; defName T; beginNode Group; use T; endNode Group", ""},
    {"def; defName T; use U", ""},
    {"beginNode Group; def; destroy", ""},
    {"beginNode Group; beginField children; beginNode Box; destroy", ""},
    {"beginNode Sphere; value \"1\"; endNode Sphere", ""},
    {"def", ""},
    {"beginNode Group; endNode Transform", "endNode Transform: a node end that closes no such node"},
    {"beginNode Group; beginField children; endNode Group",
     "endNode Group: a node end that closes no such node"},
    {"beginNode Group; beginField children; endField bboxSize",
     "endField bboxSize: a field end that closes no such field"},
    {"beginField children", "beginField children: a field outside a node"},
    {"beginNode Group; beginField children; beginField children",
     "beginField children: a field outside a node"},
    {"value \"1\"", "value \"1\": a value outside a node"},
    {"defName T", "defName T: a name without a def"},
    {"def; beginNode Group; endNode Group", "beginNode Group: a def without its name"},
    {"beginNode Group; endNode Group; beginNode TC_Header",
     "beginNode TC_Header: a header after the first event"},
    {"destroy; use T", "use T: after destroy"},
    {"beginNode Group; beginField children", "still open at the end: node Group field children"},
};

// Replays each row into a recorder: the trace must be an event trace, and
// the recorder's first fault is the row's.
class EventOrder : public testing::TestWithParam<Row> {};

TEST_P(EventOrder, FirstFaultIsTheRows) {
    eventtest::EventRecorder recorder;
    EXPECT_EQ(eventtest::replayTrace(GetParam().trace, recorder), "");
    recorder.finish();
    const auto& faults = recorder.orderFaults();
    EXPECT_EQ(faults.empty() ? std::string() : faults.front(), GetParam().fault) << GetParam().trace;
}

INSTANTIATE_TEST_SUITE_P(Rows, EventOrder, testing::ValuesIn(kRows));

// The recorder keeps every event, in order, in the trace's own form.
TEST(EventRecorder, RecordsWhatItIsSent) {
    const std::string trace = "def; defName A; beginNode Transform; beginField translation; "
                              "value \"1 2\\n3\"; endField translation; endNode Transform; use A";
    eventtest::EventRecorder recorder;
    ASSERT_EQ(eventtest::replayTrace(trace, recorder), "");
    std::vector<std::string> seen;
    for (const eventtest::Event& e : recorder.events()) seen.push_back(eventtest::describe(e));
    EXPECT_EQ(eventtest::join(seen), trace);
    EXPECT_EQ(recorder.events()[4].text, "1 2\n3");
}

// A trace that names no event, or expects a refusal that does not come.
TEST(ReplayTrace, ReportsWhatItCannotSendOrWhatWentOtherwise) {
    eventtest::EventRecorder recorder;
    EXPECT_EQ(eventtest::replayTrace("beginNode Nowhere; jump; !beginNode Group", recorder),
              "not an event: beginNode Nowhere\nnot an event: jump\n"
              "beginNode Group: handled, expected refused\n");
}

} // namespace
