// The current builder and the event entry points that forward to it.
#include "base/EventSink.h"

#include "base/ErrorList.h"

namespace hpsvrml {
namespace {
// Owned through this plain pointer, which is replaced only in installCurrentBuilder; nothing here
// locks it, so callers must already run one at a time.
EventSink* gCurrentBuilder = nullptr;
}

EventSink* currentBuilder() { return gCurrentBuilder; }

void installCurrentBuilder(EventSink* sink) {
    // Installing the sink that is already current must change nothing: without this test it would
    // be deleted and then stay installed as a dangling pointer.
    if (gCurrentBuilder == sink) return;
    delete gCurrentBuilder;
    gCurrentBuilder = sink;
}

// A 0 here can mean a failed event or no sink at all; the caller cannot tell which.
int beginNode(TokenCode t) { return gCurrentBuilder ? gCurrentBuilder->beginNode(t) : 0; }
int endNode(TokenCode t) { return gCurrentBuilder ? gCurrentBuilder->endNode(t) : 0; }
int beginField(TokenCode t) { return gCurrentBuilder ? gCurrentBuilder->beginField(t) : 0; }
int endField(TokenCode t) { return gCurrentBuilder ? gCurrentBuilder->endField(t) : 0; }
int fieldValue(const char* text) { return gCurrentBuilder ? gCurrentBuilder->fieldValue(text) : 0; }
bool takesElementRuns() { return gCurrentBuilder && gCurrentBuilder->takesElementRuns(); }
bool wantsChoiceEvents() { return gCurrentBuilder && gCurrentBuilder->wantsChoiceEvents(); }
// With no sink, 0 says that no element was taken, so the scanner offers them again one by one.
std::size_t fieldValueRun(const ElementRun& run) {
    return gCurrentBuilder ? gCurrentBuilder->fieldValueRun(run) : 0;
}

void markDefPending() {
    if (gCurrentBuilder) gCurrentBuilder->markDefPending();
}
void setDefName(const char* name) {
    if (gCurrentBuilder) gCurrentBuilder->setDefName(name);
}
void useNode(const char* name) {
    if (gCurrentBuilder) gCurrentBuilder->useNode(name);
}

void reportSyntaxError(int line, const char* tokenText) {
    // Runs before the record is made, because recordError may throw std::bad_alloc and the partial
    // scene must be gone by then. The sink itself stays installed.
    if (gCurrentBuilder) gCurrentBuilder->destroyPartialScene();
    recordError(hps_VET_SyntaxError, line, tokenText ? tokenText : "");
}

} // namespace hpsvrml
