// The expansion stage's tokens against the scanner's, on every file of the
// shared corpus: the two read a file's characters alike, so that where the
// expansion finds a value's or a body's end, the scanner finds it too.
//
// The two vocabularies differ by design, and the test compares them so:
//  - The scanner is run with its control words off (setScannerControlWords),
//    so that it skips no PROTO, Script, ROUTE or PointSet and hands no DEF
//    or USE name to the builder: every token of the file comes back.
//  - Strings and the four brackets must be the same tokens, texts and lines.
//  - A word of the expansion stage is a run between gaps and delimiters; the
//    scanner's identifiers, numbers and stray characters that make it up
//    must be, in order, exactly its text, each on its line; and no word
//    begins where the one before it ends.  A number group
//    of the scanner counts as its numbers, each on the line it stands on.
//    Bytes from 0x80 up outside strings and comments, which the scanner
//    echoes and skips there, are left out of the words first.
//  - The first line is not compared: the expansion stage hands it on as it
//    is, for the scanner to judge the header.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/CharClasses.h"
#include "base/InputSource.h"
#include "base/TokenCode.h"
#include "corpus/SceneCensus.h"
#include "expand/ExpandTokens.h"
#include "expand/ExternFiles.h"
#include "scanner/Scanner.h"
#include "scanner/ScannerTesting.h"

namespace {

namespace chars = hpsvrml::chars;
namespace t = hpsvrml::tok;
using hpsvrml::expand::TokenKind;

// A token as both sides can state it.
enum class Kind { Word, String, OpenBrace, CloseBrace, OpenBracket, CloseBracket };

struct Piece {
    Kind kind;
    std::string text;
    int line;
};

std::string describe(const Piece& p) {
    static const char* const kNames[] = {"word", "string", "{", "}", "[", "]"};
    return std::string(kNames[static_cast<int>(p.kind)]) + " '" + p.text.substr(0, 80) + "' (" +
           std::to_string(p.text.size()) + " bytes) @" + std::to_string(p.line);
}

Kind kindOf(TokenKind k) {
    switch (k) {
    case TokenKind::Word: return Kind::Word;
    case TokenKind::String: return Kind::String;
    case TokenKind::OpenBrace: return Kind::OpenBrace;
    case TokenKind::CloseBrace: return Kind::CloseBrace;
    case TokenKind::OpenBracket: return Kind::OpenBracket;
    case TokenKind::CloseBracket: return Kind::CloseBracket;
    }
    return Kind::Word;
}

// The numbers of a group, each with its line: the group's text keeps the
// gaps and comments between them as written.
void splitGroup(const std::string& text, int line, std::vector<Piece>& out) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (chars::isGap(text[i])) {
            line += text[i++] == '\n';
        } else if (text[i] == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else {
            const std::size_t from = i;
            while (i < text.size() && !chars::isGap(text[i]) && text[i] != '#') ++i;
            out.push_back({Kind::Word, text.substr(from, i - from), line});
        }
    }
}

// The scanner's tokens after the first line, with every word as a word.
std::vector<Piece> scannerPieces(const std::string& text) {
    hpsvrml::InputSource input(text.data(), text.size());
    hpsvrml::setScannerControlWords(false);
    hpsvrml::setScannerInput(&input);
    hpsvrml::resetScanner();
    hpsvrml::setExpectedFieldType(-1);
    std::vector<Piece> out;
    ::testing::internal::CaptureStdout(); // the high bytes it echoes
    while (const int code = hpsvrml_yylex()) {
        hpsvrml::setExpectedFieldType(0);
        const int line = hpsvrml::currentLine();
        const std::string token = hpsvrml::tokenText();
        if (code == t::TC_Header || line == 1) continue;
        switch (code) {
        case t::TC_OpenBrace: out.push_back({Kind::OpenBrace, token, line}); break;
        case t::TC_CloseBrace: out.push_back({Kind::CloseBrace, token, line}); break;
        case t::TC_OpenBracket: out.push_back({Kind::OpenBracket, token, line}); break;
        case t::TC_CloseBracket: out.push_back({Kind::CloseBracket, token, line}); break;
        case t::TC_String: out.push_back({Kind::String, token, line}); break;
        case t::TC_Vec2f:
        case t::TC_Vec3f:
        case t::TC_Rotation: splitGroup(token, line, out); break;
        default:
            if (!token.empty()) out.push_back({Kind::Word, token, line});
            break;
        }
    }
    ::testing::internal::GetCapturedStdout();
    hpsvrml::setScannerInput(nullptr);
    hpsvrml::setScannerControlWords(true);
    return out;
}

std::string withoutHighBytes(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (!chars::isHigh(c)) out += c;
    return out;
}

// Empty when the two agree, else where they part.
std::string firstDifference(const std::string& text) {
    const hpsvrml::expand::TokenizedText expanded = hpsvrml::expand::tokenize(text);
    const std::vector<Piece> scanned = scannerPieces(text);
    std::size_t k = 0;
    const char* wordEnd = nullptr; // where the word before ends
    for (std::size_t i = 0; i < expanded.tokens.size(); ++i) {
        const hpsvrml::expand::Token& e = expanded.tokens[i];
        const bool touches = e.text.data() == wordEnd;
        wordEnd = e.kind == TokenKind::Word ? e.text.data() + e.text.size() : nullptr;
        const Kind kind = kindOf(e.kind);
        const std::string want = kind == Kind::Word ? withoutHighBytes(e.text) : std::string(e.text);
        const Piece wanted{kind, want, e.line};
        const auto differ = [&](const std::string& why) {
            return "expansion token " + std::to_string(i) + " " + describe(wanted) + ": " + why;
        };
        // Words end where the scanner's tokens do: at a gap, a comment or a
        // delimiter, never where the next word begins.
        if (kind == Kind::Word && touches) return differ("touches the word before it");
        if (kind == Kind::Word && want.empty()) continue;
        if (kind != Kind::Word) {
            if (k >= scanned.size()) return differ("the scanner has ended");
            const Piece& s = scanned[k++];
            if (s.kind != kind || s.text != want || s.line != e.line) return differ("scanner has " + describe(s));
            continue;
        }
        std::string joined;
        while (joined.size() < want.size()) {
            if (k >= scanned.size()) return differ("the scanner has ended after '" + joined + "'");
            const Piece& s = scanned[k++];
            if (s.kind != Kind::Word || s.line != e.line) return differ("scanner has " + describe(s));
            joined += s.text;
        }
        if (joined != want) return differ("the scanner's words make '" + joined + "'");
    }
    if (k != scanned.size()) return "the scanner goes on with " + describe(scanned[k]);
    return std::string();
}

// A few texts where the rules are easy to get wrong, beside the corpus.
struct Case {
    const char* name;
    const char* text;
};

const Case kCases[] = {
    {"CommasAndBlanks", "#VRML V2.0 utf8\nTransform{translation 1,2,\t3\rchildren[]}\n"},
    {"GroupOverLinesAndComments", "#VRML V2.0 utf8\nT { c 1 # one\n 2\n\n3 4 }\n"},
    {"TouchingPieces", "#VRML V2.0 utf8\nROUTE a.b TO c.d\nx'y\\z 1..2 +.5e-3f -x\n"},
    {"Strings", "#VRML V2.0 utf8\nS { s [\"a\\\"b\" \"multi\nline\" ] }\n\"open\nstring\n"},
    {"DefUseProto", "#VRML V2.0 utf8\nPROTO P [ field SFVec3f v 1 2 3 ] { DEF N Box {} }\nUSE N P { v 0 0 1 }\n"},
    {"HighBytes", "#VRML V2.0 utf8\nDEF caf\xC3\xA9 Group { \xC2\xA0 children [] } # \xC3\xA9\n"},
    {"NoHeaderLine", "Group {\n children [ Box {} ]\n}"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ScannerAgreementTest : public ::testing::TestWithParam<Case> {};

TEST_P(ScannerAgreementTest, ExpansionTokensAreTheScanners) {
    EXPECT_EQ(firstDifference(GetParam().text), "");
}

INSTANTIATE_TEST_SUITE_P(Texts, ScannerAgreementTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScannerAgreement, EveryCorpusFileIsSplitAlike) {
    const std::string dir = std::string(HPS_SHARED_DIR) + "/corpus";
    const std::vector<std::string> files = hpscorpus::corpusFiles(dir);
    if (files.empty()) GTEST_SKIP() << "no shared corpus here: " << dir;
    for (const std::string& file : files) {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen((dir + "/" + file).c_str(), "rb"), std::fclose);
        ASSERT_TRUE(f) << file;
        hpsvrml::InputSource input(f.get());
        const std::string text = hpsvrml::expand::readAll(input);
        EXPECT_EQ(firstDifference(text), "") << file;
    }
}

} // namespace
