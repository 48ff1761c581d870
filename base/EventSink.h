// The seam between the parse and whatever consumes it.
//
// The scanner and the parser reach the scene builder only through the free
// event entry points below, which forward to the current EventSink.  The
// SceneBuilder is one; the tests install a recorder instead.
//
// The events of one read come in this order, and in no other:
//
//   read   = [ header item* ] [ destroy ]
//   header = beginNode(TC_Header) fieldValue endNode(TC_Header)
//   item   = node | useNode | def
//   node   = beginNode(T) ( item | field | value )* endNode(T)     the same T
//   field  = beginField(f) ( item | value )* endField(f)           the same f
//   value  = fieldValue | fieldValueRun
//   def    = markDefPending [ setDefName ]      nothing but destroy between
//   destroy = destroyPartialScene, after which nothing comes
//
// Only the fields that the builder must tell apart send beginField and
// endField; every other field sends just its value events, so a value or a
// node may stand directly inside a node.  Switch's choice and whichChoice
// and LOD's level are among them only for a sink that wants choice events.  DEF and USE are the scanner's own:
// the parser never sees them, so a def names whatever comes next, a node or
// a useNode (a nameless def is a syntax error, or the end of the file).
// The header's node is the first event or none is.  fieldValueRun
// comes only while takesElementRuns() says yes.  The tests' recorder checks
// every parse against this order (tests/support/EventTrace.h).
#pragma once

#include <cstddef>

#include "base/TokenCode.h"

namespace hpsvrml {

struct ElementRun;

class EventSink {
public:
    virtual ~EventSink() = default;

    // Parser events; each returns 1 when handled or passed over, 0 on failure.
    virtual int beginNode(TokenCode nodeType) = 0;
    virtual int endNode(TokenCode nodeType) = 0;
    virtual int beginField(TokenCode field) = 0;
    virtual int endField(TokenCode field) = 0;
    virtual int fieldValue(const char* text) = 0;

    // Elements of the open list that the scanner matched in one go
    // (ElementRun.h).  Returns how many of them, from the first, were taken
    // exactly as fieldValue would have taken each in turn; the others come
    // again one by one.  takesElementRuns says beforehand whether the next
    // elements would be taken at all, so that no run is scanned in vain.
    // By default a sink takes none: it sees every element through fieldValue.
    virtual bool takesElementRuns() const { return false; }
    virtual std::size_t fieldValueRun(const ElementRun& run) {
        (void)run;
        return 0;
    }

    // Whether the sink hears the elements of Switch's choice and LOD's
    // level apart: then each of the two fields sends beginField and
    // endField, each of its elements is followed by fieldValue(""), and
    // whichChoice sends its value inside its own field events.  A sink that
    // says no (the default) gets whichChoice's value alone, and nothing
    // for the two node fields but their nodes.
    virtual bool wantsChoiceEvents() const { return false; }

    // Scanner calls while it reads DEF and USE.
    virtual void markDefPending() = 0;
    virtual void setDefName(const char* name) = 0;
    virtual void useNode(const char* name) = 0;

    // A syntax error ends the read: take the scene built so far apart.
    virtual void destroyPartialScene() = 0;
};

// The sink of the latest read, or null.  The reader owns it: installing a new
// one deletes the old one; installing null just deletes.
EventSink* currentBuilder();
void installCurrentBuilder(EventSink* sink);

// Event entry points: forward to currentBuilder(), do nothing (returning 0)
// without one.
int beginNode(TokenCode nodeType);
int endNode(TokenCode nodeType);
int beginField(TokenCode field);
int endField(TokenCode field);
int fieldValue(const char* text);
bool takesElementRuns();
bool wantsChoiceEvents();
std::size_t fieldValueRun(const ElementRun& run);
void markDefPending();
void setDefName(const char* name);
void useNode(const char* name);

// Called by the parser's error hook: destroys the partial scene (when there is
// a builder) and records hps_VET_SyntaxError with `line` and `tokenText`.
void reportSyntaxError(int line, const char* tokenText);

} // namespace hpsvrml
