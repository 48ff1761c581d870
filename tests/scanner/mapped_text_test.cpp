// A mapped file's common tokens are scanned without writing into its text.
//
// A written page of the mapping is copied by the kernel and stays anonymous
// memory; words, brackets, field values and number-list elements are most
// of a scene, so their pages must only be read.  Each text is scanned from a
// file whose mapping is read-only from the first token after the header (the
// rules match the header, and put back the character after it as flex does)
// to the last; a write there ends the test with SIGSEGV.  The
// tokens, texts and lines must be those of the same text read from memory,
// and an integer list element keeps the value the scanner read from it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "ScanTrace.h"
#include "bench/ScanDriver.h"
#include "base/InputSource.h"
#include "base/ReadPosition.h"
#include "scanner/Scanner.h"
#include "scanner/ScannerTesting.h"
#include "base/TokenCode.h"

namespace {

namespace t = hpsvrml::tok;

struct MappedRow {
    const char* name;
    std::string text;
};

std::ostream& operator<<(std::ostream& os, const MappedRow& r) { return os << r.name; }

// Makes the mapped text read-only (or writable again).
void protectMappedText(int protection) {
    std::size_t size = 0;
    char* const text = hpsvrml::scannerMappedText(&size);
    ASSERT_NE(text, nullptr) << "the file is not mapped";
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    ASSERT_EQ(mprotect(text, (size + page - 1) / page * page, protection), 0);
}

struct Scanned {
    std::vector<std::string> tokens;
    std::size_t intsSeen = 0; // integer list elements whose value the scanner read
};

// Scans `input` as the parser would switch lists.  With `tokens` (the number
// the text holds), the mapped text is read-only while the calls after the
// second return the rest of them.
Scanned scanAll(hpsvrml::InputSource& input, std::size_t tokens = 0) {
    Scanned out;
    hpsvrml::setScannerInput(&input);
    hpsvrml::resetScanner();
    hpsvrml::bench::ListTypeTracker tracker;
    int32_t expected = tracker.start();
    for (std::size_t i = 0;; ++i) {
        if (tokens && i == 2) protectMappedText(PROT_READ);
        if (tokens && i == tokens) protectMappedText(PROT_READ | PROT_WRITE);
        hpsvrml::setExpectedFieldType(expected);
        const int code = hpsvrml_yylex();
        if (code == 0) break;
        const char* const text = hpsvrml::tokenText();
        out.tokens.push_back(scantest::tk(code, text, hpsvrml::currentLine()));
        int value = 0;
        if (expected == t::TC_MFInt32 && code == t::TC_Int32 && hpsvrml::scannedInt(text, &value)) {
            EXPECT_EQ(value, std::atoi(text)) << text;
            ++out.intsSeen;
        }
        expected = tracker.next(code);
    }
    hpsvrml::setScannerInput(nullptr);
    return out;
}

class MappedText : public ::testing::TestWithParam<MappedRow> {};

TEST_P(MappedText, CommonTokensLeaveTheTextUnwritten) {
    const std::string& text = GetParam().text;
    hpsvrml::InputSource memory(text.data(), text.size());
    const Scanned expected = scanAll(memory);
    ASSERT_GT(expected.tokens.size(), 2u);

    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_mapped_text_test.wrl";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    Scanned mapped;
    {
        hpsvrml::InputSource input(f);
        mapped = scanAll(input, expected.tokens.size());
    }
    std::fclose(f);
    std::remove(path.c_str());
    EXPECT_EQ(mapped.tokens, expected.tokens);
    EXPECT_EQ(mapped.intsSeen, expected.intsSeen);
}

std::string manyShapes(int count) {
    std::string s = "#VRML V2.0 utf8\nGroup { children [\n";
    for (int i = 0; i < count; ++i)
        s += "  Transform { translation " + std::to_string(i) + " 0 -0.5 rotation 0 1 0 0.25\n"
             "    children Shape { geometry Sphere { radius 0.6 } } }\n";
    return s + "] }\n";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MappedText,
    ::testing::Values(
        MappedRow{"WordsBracketsAndValues",
                  "#VRML V2.0 utf8\nTransform { translation 1 2 3 rotation 0 1 0 1.5\n"
                  "  scale 2 2 2 children [ Shape { geometry Box { size 1.5 0.75 2 } } ] }\n"},
        MappedRow{"NumberLists",
                  "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n"
                  "  coord Coordinate { point [ 0 0 0, 1 0 0,\n 0 1 0 ] }\n"
                  "  coordIndex [ 0 1 2 -1 2 1 0 -1 ] creaseAngle 0.5 } }\n"},
        MappedRow{"TokenAtTheEndOfTheFile", "#VRML V2.0 utf8\nGroup { children [ ] }"},
        MappedRow{"ManyPages", manyShapes(200)}),
    [](const ::testing::TestParamInfo<MappedRow>& info) { return std::string(info.param.name); });

} // namespace
