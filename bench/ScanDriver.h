// Drives the scanner alone the way the parser would: after the header no list
// is open, after a "[" the list type of the field just named, after "]" none.
//
// The grammar knows each node's fields exactly; this stand-in guesses the
// list type from the field name and the latest node type, which is right for
// every field that the mesh generator writes and for most others.  The
// scanner benchmark and the scanner's differential tests use it; when it
// guesses wrong, both ways of scanning still see the same calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/EventSink.h"
#include "base/InputSource.h"
#include "base/ElementRun.h"
#include "scanner/Scanner.h"
#include "base/TokenCode.h"

namespace hpsvrml {
namespace bench {

class ListTypeTracker {
public:
    // The expected field type for the first call of a read.
    int32_t start() {
        expected_ = -1;
        node_ = 0;
        field_ = 0;
        return expected_;
    }

    // Given the token just returned, the expected field type for the next call.
    int32_t next(int code) {
        namespace t = tok;
        if (code == t::TC_Header) {
            expected_ = 0;
        } else if (code == t::TC_CloseBracket) {
            expected_ = 0;
        } else if (expected_ <= 0 || expected_ == t::TC_MFNode) {
            if (code >= kFirstNodeType && code <= kLastNodeType) {
                node_ = code;
            } else if (code >= kFirstField && code <= kLastField) {
                field_ = code;
            } else if (code == t::TC_OpenBracket) {
                expected_ = listType();
            }
        }
        return expected_;
    }

private:
    int32_t listType() const {
        namespace t = tok;
        switch (field_) {
        case t::point:
            return node_ == t::TextureCoordinate ? t::TC_MFVec2f : t::TC_MFVec3f;
        case t::vector: case t::color: case t::spine: case t::skyColor: case t::groundColor:
            return t::TC_MFVec3f;
        case t::coordIndex: case t::colorIndex: case t::normalIndex: case t::texCoordIndex:
            return t::TC_MFInt32;
        case t::key: case t::height: case t::avatarSize: case t::range: case t::skyAngle:
        case t::groundAngle: case t::length:
            return t::TC_MFFloat;
        case t::crossSection: case t::scale:
            return t::TC_MFVec2f;
        case t::orientation:
            return t::TC_MFRotation;
        case t::keyValue:
            switch (node_) {
            case t::OrientationInterpolator: return t::TC_MFRotation;
            case t::ScalarInterpolator: return t::TC_MFFloat;
            default: return t::TC_MFVec3f;
            }
        case t::url: case t::info: case t::string: case t::justify: case t::type:
        case t::parameter: case t::backURL: case t::bottomURL: case t::frontURL:
        case t::leftURL: case t::rightURL: case t::topURL:
            return t::TC_MFString;
        default:
            return t::TC_MFNode;
        }
    }

    int32_t expected_ = -1;
    int32_t node_ = 0;
    int32_t field_ = 0;
};

// One full scan of the file at `path`, switching list types as the parser
// would and taking list elements in runs as a read does; returns the number
// of tokens (0 when the file does not open).
inline std::size_t scanFileTokens(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::size_t tokens = 0;
    {
        // The scanner itself sends DEF and USE to the current builder; the
        // builder of an earlier read still refers to that read's scene, which
        // its caller may have deleted since.  A scan alone feeds no builder.
        installCurrentBuilder(nullptr);
        InputSource input(f);
        setScannerInput(&input);
        resetScanner();
        ListTypeTracker tracker;
        int32_t expected = tracker.start();
        setExpectedFieldType(expected);
        ElementRun run;
        for (;;) {
            // As the parse driver does: the elements of a number list in runs.
            while (scanElementRun(run) != 0) {
                tokens += run.count;
                takeElementRun(run, run.count);
                if (run.count < ElementRun::kCapacity) break;
            }
            const int code = hpsvrml_yylex();
            if (!code) break;
            ++tokens;
            // The parser names a list only after its "[" and "]".
            const int32_t next = tracker.next(code);
            if (next != expected) setExpectedFieldType(expected = next);
        }
        setScannerInput(nullptr);
    }
    std::fclose(f);
    return tokens;
}

} // namespace bench
} // namespace hpsvrml
