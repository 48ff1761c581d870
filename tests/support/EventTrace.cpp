// The events' text form, the order check, the recorder and the replay.
#include "EventTrace.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "base/ReadPosition.h"
#include "parser/Parser.h"
#include "scanner/Scanner.h"
#include "base/TokenCode.h"

namespace eventtest {
namespace {

// A code without a name is written as its number, which codeOf reads back, so 300 prints as
// "ScalarInterpolator" but 301, a gap in the table, as "301".
std::string name(int32_t code) {
    const char* n = hpsvrml::tokenName(code);
    return n ? n : std::to_string(code);
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out + "\"";
}

// Undoes the newline form of quoted. The bound on i + 1 keeps a backslash at the very end from
// reading past the text; it is copied as it is.
std::string unquoted(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A token name or a number; -1 when it is neither.
int32_t codeOf(std::string_view word) {
    // The copy into a std::string gives strtol the terminating null that a string_view need not
    // have.
    if (!word.empty() && (word[0] == '-' || (word[0] >= '0' && word[0] <= '9')))
        return static_cast<int32_t>(std::strtol(std::string(word).c_str(), nullptr, 10));
    for (int32_t c = 0; c < 1024; ++c)
        if (const char* n = hpsvrml::tokenName(c); n && word == n) return c;
    return -1;
}

struct KindWord {
    Kind kind;
    const char* word;
};
// Read in both directions, by wordOf to print and by parseEntry to read, so a kind and its word
// are stated once.
constexpr KindWord kKindWords[] = {
    {Kind::BeginNode, "beginNode"}, {Kind::EndNode, "endNode"}, {Kind::BeginField, "beginField"},
    {Kind::EndField, "endField"},   {Kind::Value, "value"},     {Kind::Def, "def"},
    {Kind::DefName, "defName"},     {Kind::Use, "use"},         {Kind::Destroy, "destroy"},
};

const char* wordOf(Kind kind) {
    for (const KindWord& k : kKindWords)
        if (k.kind == kind) return k.word;
    return "?";
}

// The kinds whose argument is a token code. describe and parseEntry both ask here, which keeps the
// written and the read form alike.
bool hasCode(Kind k) {
    return k == Kind::BeginNode || k == Kind::EndNode || k == Kind::BeginField || k == Kind::EndField;
}

// One trace entry as an event; false when it is none.
bool parseEntry(std::string_view entry, Event& event) {
    const std::size_t space = entry.find(' ');
    const std::string_view word = entry.substr(0, space);
    // Without a space the argument is empty. The test is needed because npos + 1 wraps to 0, and
    // the whole entry would come back as its own argument.
    const std::string_view rest = space == std::string_view::npos ? "" : entry.substr(space + 1);
    for (const KindWord& k : kKindWords) {
        if (word != k.word) continue;
        event = Event{k.kind, 0, {}, 0};
        if (hasCode(k.kind)) {
            event.code = codeOf(rest);
            return event.code >= 0;
        }
        if (k.kind == Kind::Value) {
            // A single quote mark would pass as both first and last character, hence the length
            // test; two quote marks alone give an empty value.
            if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') return false;
            event.text = unquoted(rest.substr(1, rest.size() - 2));
            return true;
        }
        event.text = std::string(rest);
        // True when exactly one side holds: defName and use need an argument, def and destroy must
        // have none. So "use A" and "def" are events, "use" and "def A" are not.
        return (k.kind == Kind::DefName || k.kind == Kind::Use) != rest.empty();
    }
    return false;
}

// Sends one event; the sink's result (1 for the events that return none).
int send(const Event& e, hpsvrml::EventSink& sink) {
    const auto code = static_cast<hpsvrml::TokenCode>(e.code);
    switch (e.kind) {
    case Kind::BeginNode: return sink.beginNode(code);
    case Kind::EndNode: return sink.endNode(code);
    case Kind::BeginField: return sink.beginField(code);
    case Kind::EndField: return sink.endField(code);
    case Kind::Value: return sink.fieldValue(e.text.c_str());
    case Kind::Def: sink.markDefPending(); return 1;
    case Kind::DefName: sink.setDefName(e.text.c_str()); return 1;
    case Kind::Use: sink.useNode(e.text.c_str()); return 1;
    case Kind::Destroy: sink.destroyPartialScene(); return 1;
    }
    return 1;
}

} // namespace

std::string describe(const Event& e) {
    std::string out = wordOf(e.kind);
    if (hasCode(e.kind)) return out + " " + name(e.code);
    if (e.kind == Kind::Value) return out + " " + quoted(e.text);
    if (e.kind == Kind::DefName || e.kind == Kind::Use) return out + " " + e.text;
    return out;
}

// Puts "; " between entries, the separator replayTrace splits at. Empty entries are dropped so
// that no separator is doubled.
std::string join(const std::vector<std::string>& entries) {
    std::string out;
    for (const std::string& e : entries) {
        if (e.empty()) continue;
        if (!out.empty()) out += "; ";
        out += e;
    }
    return out;
}

// Returns an empty string for an event in order, otherwise the fault. open_ is the stack of nodes
// and fields not yet closed; a faulty event leaves it as it was, so after begin Shape, end Box,
// the Shape is still open.
std::string OrderCheck::take(const Event& e) {
    const bool first = !started_;
    started_ = true;
    if (destroyed_) return "after destroy";
    // The old flag is saved before it is overwritten, because a def counts for the very next event
    // only.
    const bool afterDef = defJustMarked_;
    defJustMarked_ = e.kind == Kind::Def;
    if (afterDef && e.kind != Kind::DefName && e.kind != Kind::Destroy) return "a def without its name";
    switch (e.kind) {
    case Kind::Destroy: destroyed_ = true; return "";
    case Kind::Def:
    case Kind::Use: return "";
    case Kind::DefName: return afterDef ? "" : "a name without a def";
    case Kind::BeginNode:
        if (e.code == hpsvrml::tok::TC_Header && !first) return "a header after the first event";
        open_.push_back({true, e.code});
        return "";
    case Kind::BeginField:
        // The innermost open item must be a node, so a field directly inside a field is a fault
        // too.
        if (open_.empty() || !open_.back().node) return "a field outside a node";
        open_.push_back({false, e.code});
        return "";
    case Kind::EndNode:
    case Kind::EndField: {
        const bool node = e.kind == Kind::EndNode;
        // The empty test comes first, as back() on an empty stack is undefined.
        if (open_.empty() || open_.back().node != node || open_.back().code != e.code)
            return node ? "a node end that closes no such node" : "a field end that closes no such field";
        open_.pop_back();
        return "";
    }
    case Kind::Value: return open_.empty() ? "a value outside a node" : "";
    }
    return "";
}

std::string OrderCheck::finish() const {
    // A destroy drops the scene midway, so nothing has to be closed after it.
    if (destroyed_ || open_.empty()) return "";
    std::string out = "still open at the end:";
    for (const Open& o : open_) out += (o.node ? " node " : " field ") + name(o.code);
    return out;
}

// An event out of order is noted and still stored, and the result stays 1, so a fault never looks
// like a refusal to the caller.
int EventRecorder::take(Event event) {
    event.line = hpsvrml::currentLine();
    const std::string fault = order_.take(event);
    if (!fault.empty()) faults_.push_back(describe(event) + ": " + fault);
    events_.push_back(event);
    if (listener_) listener_(events_.back());
    return 1;
}

void EventRecorder::finish() {
    const std::string fault = order_.finish();
    if (!fault.empty()) faults_.push_back(fault);
}

int recordParse(hpsvrml::InputSource& input, EventRecorder::Listener listener,
                void (*onListSwitch)(int32_t listType), bool choiceEvents) {
    auto* recorder = new EventRecorder(std::move(listener), choiceEvents);
    hpsvrml::installCurrentBuilder(recorder); // the reader's slot owns it from here
    hpsvrml::setListSwitchObserver(onListSwitch);
    hpsvrml::setScannerInput(&input);
    const int result = hpsvrml::parseScene();
    recorder->finish();
    // The faults are read before the slot is emptied below, since the slot owns the recorder.
    for (const std::string& fault : recorder->orderFaults()) ADD_FAILURE() << "event order: " << fault;
    hpsvrml::setScannerInput(nullptr);
    hpsvrml::setListSwitchObserver(nullptr);
    hpsvrml::installCurrentBuilder(nullptr);
    return result;
}

// Returns one line for each mismatch, empty when the sink answered as the trace says. A leading
// '!' marks an event the sink is expected to refuse with 0.
std::string replayTrace(std::string_view trace, hpsvrml::EventSink& sink) {
    std::string mismatches;
    for (std::size_t at = 0; at < trace.size();) {
        std::size_t sep = trace.find("; ", at);
        if (sep == std::string_view::npos) sep = trace.size();
        std::string_view entry = trace.substr(at, sep - at);
        // After the last entry this lands past the end, which stops the loop.
        at = sep + 2;
        const bool refused = !entry.empty() && entry.front() == '!';
        if (refused) entry.remove_prefix(1);
        Event e;
        if (!parseEntry(entry, e)) {
            mismatches += "not an event: " + std::string(entry) + "\n";
            continue;
        }
        const int result = send(e, sink);
        // Refused and expected refused are equal, so "!beginNode Box" with result 0 adds nothing,
        // while result 1 is reported as handled.
        if ((result == 0) != refused)
            mismatches += describe(e) + (refused ? ": handled, expected refused\n" : ": refused\n");
    }
    return mismatches;
}

} // namespace eventtest
