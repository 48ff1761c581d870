// Events as text, for every suite that drives or watches an EventSink.
//
// One event is written the way the trace tests read it:
//   beginNode Transform   endNode Transform   beginField children
//   endField children     value "1 2 3"       def    defName T
//   use T                 destroy
// Codes are token names (tokenName); a value's text is quoted, with a
// newline written as \n.  Traces join events with "; ".
//
// EventRecorder is the one recording sink of the tests.  Besides keeping
// the events, it checks each against the order that EventSink.h states and
// keeps a line for every event out of order, so that a harness fails on a
// parse that breaks the protocol, not only on a trace that differs.
//
// replayTrace drives any sink with a trace, for the builder's tables: a "!"
// in front of an event says that the sink must refuse it (return 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/EventSink.h"

namespace hpsvrml {
class InputSource;
}

namespace eventtest {

enum class Kind { BeginNode, EndNode, BeginField, EndField, Value, Def, DefName, Use, Destroy };

struct Event {
    Kind kind = Kind::Value;
    int32_t code = 0;  // node type or field, for the four structure events
    std::string text;  // a value's text, a DEF or USE name
    int line = 0;      // the read position's line when the event came
};

// "beginNode Transform", "value \"1 2 3\"" ...
std::string describe(const Event& event);

// Joins entries with "; ", skipping empty ones.
std::string join(const std::vector<std::string>& entries);

// The order of EventSink.h, checked one event at a time.
class OrderCheck {
public:
    // "" when `event` may come now, else why not.  Takes the event either way.
    std::string take(const Event& event);
    // At the end of a read: "" unless a node or field is still open (after
    // a destroy nothing needs to be closed).
    std::string finish() const;

private:
    struct Open {
        bool node;
        int32_t code;
    };
    std::vector<Open> open_;
    bool started_ = false;
    bool destroyed_ = false;
    bool defJustMarked_ = false;
};

class EventRecorder : public hpsvrml::EventSink {
public:
    // Called with every event as it comes, after it is recorded.
    using Listener = std::function<void(const Event&)>;
    explicit EventRecorder(Listener listener = {}, bool choiceEvents = false)
        : listener_(std::move(listener)), choiceEvents_(choiceEvents) {}

    int beginNode(hpsvrml::TokenCode t) override { return take({Kind::BeginNode, t, {}, 0}); }
    int endNode(hpsvrml::TokenCode t) override { return take({Kind::EndNode, t, {}, 0}); }
    int beginField(hpsvrml::TokenCode t) override { return take({Kind::BeginField, t, {}, 0}); }
    int endField(hpsvrml::TokenCode t) override { return take({Kind::EndField, t, {}, 0}); }
    int fieldValue(const char* text) override { return take({Kind::Value, 0, text, 0}); }
    void markDefPending() override { take({Kind::Def, 0, {}, 0}); }
    void setDefName(const char* name) override { take({Kind::DefName, 0, name, 0}); }
    void useNode(const char* name) override { take({Kind::Use, 0, name, 0}); }
    void destroyPartialScene() override { take({Kind::Destroy, 0, {}, 0}); }
    bool wantsChoiceEvents() const override { return choiceEvents_; }

    const std::vector<Event>& events() const { return events_; }
    // Each event that came out of order, and what was left open at the end
    // once finish() has run; empty for a read that kept the protocol.
    const std::vector<std::string>& orderFaults() const { return faults_; }
    void finish();

private:
    int take(Event event);

    Listener listener_;
    bool choiceEvents_;
    std::vector<Event> events_;
    OrderCheck order_;
    std::vector<std::string> faults_;
};

// Parses `input` with an EventRecorder as the sink, each event handed to
// `listener` and each list switch to `onListSwitch` (may be null), and fails
// the running test for every event out of order.  Returns parseScene's
// result; the error list holds the parse's records.  `choiceEvents`: the
// recorder asks for the choice events (EventSink::wantsChoiceEvents).
int recordParse(hpsvrml::InputSource& input, EventRecorder::Listener listener,
                void (*onListSwitch)(int32_t listType), bool choiceEvents = false);

// Sends the events of `trace` to `sink` in order.  Returns "" when each
// event got the result the trace expects (refused where it has a "!",
// handled elsewhere), else one line per event that did not.  An entry that
// is no event is reported the same way and not sent.
std::string replayTrace(std::string_view trace, hpsvrml::EventSink& sink);

} // namespace eventtest
