// The recording sink and the parse runner behind every parser test.
#include "ParseTrace.h"

#include "EventTrace.h"

#include <gtest/gtest.h>

#include "parser/Parser.h"
#include "base/EventSink.h"
#include "base/InputSource.h"
#include "scanner/Scanner.h"
#include "base/TokenCode.h"

namespace parsertest {
namespace {

// Points at the vector local to the running parseInput and is null outside it, so parses that use
// it must not nest or overlap.
std::vector<std::string>* gEntries = nullptr;

std::string name(int32_t code) {
    const char* n = hpsvrml::tokenName(code);
    return n ? n : std::to_string(code);
}

void note(std::string entry) {
    if (gEntries) gEntries->push_back(std::move(entry));
}

// Positive list types are token codes and print by name; 0 and -1 stay numbers, giving "list 0"
// and "list -1".
void noteListSwitch(int32_t listType) {
    note("list " + (listType > 0 ? name(listType) : std::to_string(listType)));
}

} // namespace

std::string join(const std::vector<std::string>& entries) { return eventtest::join(entries); }

// kHeader has 16 characters, so the cut to 15 drops just its newline from the expected value.
std::string headerTrace() {
    // The header token keeps the first 15 characters of the leading gap,
    // all that the header check reads.
    const eventtest::Event header{eventtest::Kind::Value, 0, std::string(kHeader).substr(0, 15), 0};
    return join({"list -1", "beginNode TC_Header", eventtest::describe(header), "endNode TC_Header", "list 0"});
}

namespace {

ParseRun parseTextWith(std::string_view text, bool choiceEvents) {
    hpsvrml::InputSource input(text.data(), text.size());
    return parseInput(input, choiceEvents);
}

} // namespace

ParseRun parseText(std::string_view text) { return parseTextWith(text, false); }

ParseRun parseInput(hpsvrml::InputSource& input, bool choiceEvents) {
    std::vector<std::string> entries;
    gEntries = &entries;
    // Records left by an earlier parse would otherwise be counted as this one's.
    hpsVRMLClearErrors();
    ParseRun run;
    run.result = eventtest::recordParse(
        input, [](const eventtest::Event& e) { note(eventtest::describe(e)); }, noteListSwitch, choiceEvents);
    // The vector dies on return; a later note must find null, not a dangling pointer.
    gEntries = nullptr;
    run.trace = join(entries);
    while (hpsVRMLGetNumErrors() > 0) {
        hpsVRMLError e = hpsVRMLPopEarliestError();
        run.errors.push_back({e.GetError(), e.GetLine(), e.GetMSG() ? e.GetMSG() : "(null)"});
    }
    return run;
}

ParseRun parseBody(std::string_view body, bool choiceEvents) {
    ParseRun run = parseTextWith(std::string(kHeader) + std::string(body), choiceEvents);
    const std::string prefix = headerTrace();
    EXPECT_EQ(run.trace.compare(0, prefix.size(), prefix), 0)
        << "trace does not begin with the header's events: " << run.trace;
    // EXPECT_EQ does not stop the function, so the prefix is tested again; on a mismatch the trace
    // comes back uncut.
    if (run.trace.compare(0, prefix.size(), prefix) == 0) {
        run.trace.erase(0, prefix.size());
        // An empty body leaves no separator to cut.
        if (run.trace.compare(0, 2, "; ") == 0) run.trace.erase(0, 2);
    }
    return run;
}

} // namespace parsertest
