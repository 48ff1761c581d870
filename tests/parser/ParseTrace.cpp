// The recording sink and the parse runner behind every parser test.
#include "ParseTrace.h"

#include <gtest/gtest.h>

#include "parser/Parser.h"
#include "base/EventSink.h"
#include "base/InputSource.h"
#include "scanner/Scanner.h"
#include "base/TokenCode.h"

namespace parsertest {
namespace {

std::vector<std::string>* gEntries = nullptr;

std::string name(int32_t code) {
    const char* n = hpsvrml::tokenName(code);
    return n ? n : std::to_string(code);
}

std::string quoted(const char* text) {
    std::string out = "\"";
    for (const char* p = text; *p; ++p) {
        if (*p == '\n')
            out += "\\n";
        else
            out += *p;
    }
    return out + "\"";
}

void note(std::string entry) {
    if (gEntries) gEntries->push_back(std::move(entry));
}

void noteListSwitch(int32_t listType) {
    note("list " + (listType > 0 ? name(listType) : std::to_string(listType)));
}

class Recorder : public hpsvrml::EventSink {
public:
    int beginNode(hpsvrml::TokenCode t) override { return event("beginNode " + name(t)); }
    int endNode(hpsvrml::TokenCode t) override { return event("endNode " + name(t)); }
    int beginField(hpsvrml::TokenCode t) override { return event("beginField " + name(t)); }
    int endField(hpsvrml::TokenCode t) override { return event("endField " + name(t)); }
    int fieldValue(const char* text) override { return event("value " + quoted(text)); }
    void markDefPending() override { note("def"); }
    void setDefName(const char* n) override { note(std::string("defName ") + n); }
    void useNode(const char* n) override { note(std::string("use ") + n); }
    void destroyPartialScene() override { note("destroy"); }

private:
    static int event(std::string entry) {
        note(std::move(entry));
        return 1;
    }
};

} // namespace

std::string join(const std::vector<std::string>& entries) {
    std::string out;
    for (const std::string& e : entries) {
        if (e.empty()) continue;
        if (!out.empty()) out += "; ";
        out += e;
    }
    return out;
}

std::string headerTrace() {
    return join({"list -1", "beginNode TC_Header", "value " + quoted(std::string(kHeader).c_str()),
                 "endNode TC_Header", "list 0"});
}

ParseRun parseText(std::string_view text) {
    hpsvrml::InputSource input(text.data(), text.size());
    return parseInput(input);
}

ParseRun parseInput(hpsvrml::InputSource& input) {
    std::vector<std::string> entries;
    gEntries = &entries;
    hpsVRMLClearErrors();
    hpsvrml::installCurrentBuilder(new Recorder);
    hpsvrml::setListSwitchObserver(noteListSwitch);
    hpsvrml::setScannerInput(&input);

    ParseRun run;
    run.result = hpsvrml::parseScene();

    hpsvrml::setScannerInput(nullptr);
    hpsvrml::setListSwitchObserver(nullptr);
    hpsvrml::installCurrentBuilder(nullptr);
    gEntries = nullptr;
    run.trace = join(entries);
    while (hpsVRMLGetNumErrors() > 0) {
        hpsVRMLError e = hpsVRMLPopEarliestError();
        run.errors.push_back({e.GetError(), e.GetLine(), e.GetMSG() ? e.GetMSG() : "(null)"});
    }
    return run;
}

ParseRun parseBody(std::string_view body) {
    ParseRun run = parseText(std::string(kHeader) + std::string(body));
    const std::string prefix = headerTrace();
    EXPECT_EQ(run.trace.compare(0, prefix.size(), prefix), 0)
        << "trace does not begin with the header's events: " << run.trace;
    if (run.trace.compare(0, prefix.size(), prefix) == 0) {
        run.trace.erase(0, prefix.size());
        if (run.trace.compare(0, 2, "; ") == 0) run.trace.erase(0, 2);
    }
    return run;
}

} // namespace parsertest
