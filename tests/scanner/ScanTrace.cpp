// The scanner tests' harness: a recording sink, stdout capture and the trace.
#include "ScanTrace.h"

#include "EventTrace.h"

#include <cstdio>
#include <memory>

#include <gtest/gtest.h>

#include "bench/ScanDriver.h"
#include "base/EventSink.h"
#include "base/InputSource.h"
#include "scanner/Scanner.h"
#include "scanner/ScannerTesting.h"
#include "base/TokenCode.h"

namespace scantest {
namespace {

// The scanner's own calls as trace lines: DEF and USE, and the events of a
// Coordinate that a skipped PointSet keeps.  No parser runs, so the order of
// the parse is not checked here.
void noteCall(std::vector<std::string>& log, const eventtest::Event& e) {
    // The recorder calls this while the scanner is still inside a call, so these lines land in the
    // trace ahead of the token that call returns. A Destroy event leaves no line.
    switch (e.kind) {
    case eventtest::Kind::Def: log.push_back(call("markDefPending")); break;
    case eventtest::Kind::DefName: log.push_back(call("setDefName", e.text)); break;
    case eventtest::Kind::Use: log.push_back(call("useNode", e.text)); break;
    case eventtest::Kind::BeginNode:
    case eventtest::Kind::EndNode:
    case eventtest::Kind::BeginField:
    case eventtest::Kind::EndField:
    case eventtest::Kind::Value: log.push_back(eventtest::describe(e)); break;
    case eventtest::Kind::Destroy: break;
    }
}

// Which list type each call runs under: fixed (first, then after), or
// tracked from the tokens as the parser would set it.
struct Driver {
    int32_t first = 0;
    int32_t after = 0;
    bool tracked = false;
    // Zero leaves the choice to the mode, which means 1 under TinyBlocks and 0 otherwise; any
    // other value overrides the mode.
    std::size_t readLimit = 0;
    // Borrowed from the caller, not owned. It must hold at least one entry, since the index is
    // taken modulo its size.
    const std::vector<int32_t>* sequence = nullptr; // overrides first and after
};

// Calls count from 0 and a sequence wraps round: with three entries, call 4 runs under entry 1.
int32_t conditionFor(const Driver& d, std::size_t call) {
    if (d.sequence) return (*d.sequence)[call % d.sequence->size()];
    return call == 0 ? d.first : d.after;
}

// Feeds the input through the scanner until it returns 0 or maxTokens tokens are recorded; in the
// second case the trace has no end line. The scanner's settings, input and builder are global, so
// they are set before the first token and put back afterwards, or one run would leak into the
// next.
Trace run(hpsvrml::InputSource& input, const Driver& driver, Mode mode, std::size_t maxTokens,
          std::size_t* fastTokens = nullptr) {
    Trace trace;
    hpsvrml::setScannerFastPaths(mode != Mode::RulesOnly);
    hpsvrml::setScannerReadLimit(driver.readLimit ? driver.readLimit
                                                  : mode == Mode::TinyBlocks ? 1 : 0);
    hpsvrml::installCurrentBuilder(
        new eventtest::EventRecorder([&trace](const eventtest::Event& e) { noteCall(trace.events, e); }));
    ::testing::internal::CaptureStdout();
    hpsvrml::setScannerInput(&input);
    hpsvrml::resetScanner();
    hpsvrml::bench::ListTypeTracker tracker;
    int32_t expected = driver.tracked ? tracker.start() : conditionFor(driver, 0);
    for (std::size_t i = 0; i < maxTokens; ++i) {
        // The type must be in place before the scanner is called, because it is chosen from the
        // tokens returned so far.
        hpsvrml::setExpectedFieldType(expected);
        const int code = hpsvrml_yylex();
        if (code == 0) {
            trace.events.push_back(end(hpsvrml::currentLine()));
            break;
        }
        trace.events.push_back(tk(code, hpsvrml::tokenText(), hpsvrml::currentLine()));
        // i + 1 is the index of the coming call, so `first` governs call 0 alone.
        expected = driver.tracked ? tracker.next(code) : conditionFor(driver, i + 1);
    }
    if (fastTokens) *fastTokens = hpsvrml::scannerFastPathTokens();
    hpsvrml::setScannerInput(nullptr);
    trace.echoed = ::testing::internal::GetCapturedStdout();
    // The recorder's callback refers to the local trace, so it is uninstalled before the function
    // returns.
    hpsvrml::installCurrentBuilder(nullptr);
    hpsvrml::setScannerFastPaths(true);
    hpsvrml::setScannerReadLimit(0);
    return trace;
}

// A file that cannot be opened fails the running test and gives an empty trace, without ending the
// test.
Trace runFile(const char* path, const Driver& driver, Mode mode, std::size_t* fastTokens) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        ADD_FAILURE() << "cannot open " << path;
        return Trace();
    }
    Trace trace;
    {
        // The inner scope ends the input's life before the FILE it reads from is closed.
        hpsvrml::InputSource input(f);
        trace = run(input, driver, mode, static_cast<std::size_t>(-1), fastTokens);
    }
    std::fclose(f);
    return trace;
}

} // namespace

Trace scan(const std::string& text, int32_t first, int32_t after, Mode mode,
           std::size_t maxTokens) {
    hpsvrml::InputSource input(text.data(), text.size());
    return run(input, Driver{first, after, false, 0, nullptr}, mode, maxTokens);
}

Trace scanFile(const char* path, int32_t first, int32_t after, Mode mode) {
    return runFile(path, Driver{first, after, false, 0, nullptr}, mode, nullptr);
}

Trace scanDriven(const std::string& text, Mode mode, std::size_t readLimit,
                 std::size_t* fastTokens) {
    hpsvrml::InputSource input(text.data(), text.size());
    return run(input, Driver{0, 0, true, readLimit, nullptr}, mode,
               static_cast<std::size_t>(-1), fastTokens);
}

Trace scanFileDriven(const char* path, Mode mode, std::size_t* fastTokens) {
    return runFile(path, Driver{0, 0, true, 0, nullptr}, mode, fastTokens);
}

Trace scanSequence(const std::string& text, const std::vector<int32_t>& conditions, Mode mode,
                   std::size_t readLimit) {
    hpsvrml::InputSource input(text.data(), text.size());
    return run(input, Driver{0, 0, false, readLimit, &conditions}, mode,
               static_cast<std::size_t>(-1));
}

// Makes control and non-ASCII bytes printable, so a token stays on one trace line: byte 0xE9
// becomes \xE9, from high nibble 14 and low nibble 9.
std::string visible(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        default:
            if (u < 0x20 || u >= 0x7f) {
                out += "\\x";
                out += kHex[u >> 4];
                out += kHex[u & 15];
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string tk(int32_t code, const std::string& text, int line) {
    const char* name = code >= 128 ? hpsvrml::tokenName(code) : nullptr;
    std::string out = name ? name : "char " + std::to_string(code);
    out += " '" + visible(text) + "' @" + std::to_string(line);
    return out;
}

std::string ch(char c, int line) {
    // The cast keeps a byte above 0x7F from becoming a negative code where char is signed.
    return tk(static_cast<unsigned char>(c), std::string(1, c), line);
}

std::string end(int line) { return "end @" + std::to_string(line); }

// An empty name drops the quotes as well, leaving just the call.
std::string call(const char* what, const std::string& name) {
    std::string out = what;
    if (!name.empty()) out += " '" + visible(name) + "'";
    return out;
}

} // namespace scantest
