// InputSource::mapAndFind: the search for a word in a plain file where it is
// mapped, on one thread and split between several, against std::string::find
// on the same bytes; the mapping it leaves is what mapWhole then gives, and a
// block read after it reads the file whole; gzip data and pipes are left to
// the caller.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "support/GzipFixtures.h"
#include "base/InputSource.h"

namespace {

using hpsvrml::InputSource;

int holds(std::FILE* f, const char* word, unsigned threads) {
    InputSource in(f);
    return in.mapAndFind(word, threads);
}

std::FILE* fileOf(const std::string& bytes) {
    std::FILE* f = std::tmpfile();
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::rewind(f);
    }
    return f;
}

// 20 MB of number text, which splits into several parts, with the word put
// at `at` (npos: nowhere).
std::string numbersWithWordAt(std::size_t at) {
    std::string text(20u << 20, ' ');
    for (std::size_t i = 0; i < text.size(); i += 8) text.replace(i, 7, "0.125, ");
    if (at != std::string::npos) text.replace(at, 5, "PROTO");
    return text;
}

TEST(PlainFileSearch, FindsTheWordWhereverItStands) {
    const std::size_t size = 20u << 20;
    // The cuts between parts for 2, 4 and 5 parts, and the ends.
    const std::size_t places[] = {0, 1, size / 2 - 2, size / 2 - 5, size / 4 - 3, size / 5 * 3 - 1, size - 5,
                                  std::string::npos};
    for (std::size_t at : places) {
        const std::string text = numbersWithWordAt(at);
        std::FILE* f = fileOf(text);
        ASSERT_NE(f, nullptr);
        const int expected = text.find("PROTO") != std::string::npos ? 1 : 0;
        for (unsigned threads : {1u, 2u, 4u, 5u, 8u})
            EXPECT_EQ(holds(f, "PROTO", threads), expected) << "at " << at << ", " << threads << " threads";
        EXPECT_EQ(std::ftell(f), 0); // the stream is left where it was
        std::fclose(f);
    }
}

TEST(PlainFileSearch, SmallFilesAndHalfWords) {
    struct Row {
        const char* text;
        int expected;
    };
    for (const Row& row : {Row{"#VRML V2.0 utf8\nPROTO A [] { Group {} }\n", 1}, Row{"EXTERNPROTO", 1},
                           Row{"PROT", 0}, Row{"#VRML V2.0 utf8\nGroup { }\n", 0}, Row{"PROTOPROTO", 1}}) {
        std::FILE* f = fileOf(row.text);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(holds(f, "PROTO", 4), row.expected) << row.text;
        std::fclose(f);
    }
}

// What cannot be searched in place says so, and the caller reads it as text.
TEST(PlainFileSearch, GzipEmptyAndPipesAreLeftToTheCaller) {
    std::FILE* gz = fileOf(gziptest::gzipMember("PROTO"));
    ASSERT_NE(gz, nullptr);
    EXPECT_EQ(holds(gz, "PROTO", 2), -1);
    std::fclose(gz);
    std::FILE* empty = fileOf("");
    EXPECT_EQ(holds(empty, "PROTO", 2), -1);
    std::fclose(empty);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::FILE* in = fdopen(fds[0], "r");
    EXPECT_EQ(holds(in, "PROTO", 2), -1);
    std::fclose(in);
    close(fds[1]);
}

// After the search the source serves the same text: mapped, or block by
// block from the file's start.
TEST(PlainFileSearch, TheSourceStillServesTheWholeFile) {
    const std::string text = "#VRML V2.0 utf8\nGroup { } # no prototypes here\n";
    std::FILE* f = fileOf(text);
    ASSERT_NE(f, nullptr);
    {
        InputSource mapped(f);
        ASSERT_EQ(mapped.mapAndFind("PROTO", 2), 0);
        char* data = nullptr;
        std::size_t size = 0;
        ASSERT_TRUE(mapped.mapWhole(data, size));
        EXPECT_EQ(std::string(data, size), text);
        EXPECT_EQ(data[size], '\0');
    }
    std::rewind(f);
    {
        InputSource blocks(f);
        ASSERT_EQ(blocks.mapAndFind("Group", 2), 1);
        std::string read;
        char buf[7];
        while (const std::size_t n = blocks.read(buf, sizeof buf)) read.append(buf, n);
        EXPECT_EQ(read, text);
        EXPECT_FALSE(blocks.failed());
    }
    std::fclose(f);
}

} // namespace
