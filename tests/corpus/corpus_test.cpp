// Real VRML worlds: every file of the shared corpus is read through the public
// entry point, and its outcome (read or syntax error with its line, nodes by
// class, vertices, triangles, error records by kind) must match its row of
// expected.tsv.  A file that reads is also written and read back, and must
// come back with the same census.  Under the sanitizer build the same run
// checks that no read crashes, touches freed memory or leaks.
//
// A change in any row is a change in behaviour: regenerate the table with
//   <build>/tests/corpus/hps_corpus_table --update
// and review the diff of tests/corpus/expected.tsv before committing it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "SceneCensus.h"

namespace {

using hpscorpus::Outcome;

const std::string kCorpusDir = std::string(HPS_SHARED_DIR) + "/corpus";
const std::string kTablePath = std::string(HPS_SOURCE_DIR) + "/tests/corpus/expected.tsv";

// file -> whole row, as the tool writes it.
const std::map<std::string, std::string>& table() {
    static const std::map<std::string, std::string> rows = [] {
        std::map<std::string, std::string> m;
        std::ifstream in(kTablePath);
        std::string line;
        bool header = true;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            if (header) { // the column names
                header = false;
                continue;
            }
            m.emplace(line.substr(0, line.find('\t')), line);
        }
        return m;
    }();
    return rows;
}

std::string tempPath() {
    static std::atomic<int> counter{0};
    // CTest runs each file's case as a process of its own, side by side.
    return testing::TempDir() + "hps_corpus_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".wrl";
}

class CorpusFile : public testing::TestWithParam<std::string> {};

TEST_P(CorpusFile, OutcomeMatchesTableAndWritesBack) {
    const std::string& file = GetParam();
    const Outcome first = hpscorpus::readQuietly(kCorpusDir + "/" + file);
    const Outcome extended = hpscorpus::readQuietly(kCorpusDir + "/" + file, hpscorpus::kExtendedRead);
    const std::string row = hpscorpus::tableRow(file, first, extended);
    const auto it = table().find(file);
    if (it == table().end()) {
        ADD_FAILURE() << "no row in expected.tsv for " << file << "; it reads as\n" << row;
    } else {
        EXPECT_EQ(it->second, row) << "columns: " << hpscorpus::tableHeader();
    }
    if (!first.root) return;

    // Writing the scene and reading it back keeps every node, vertex and
    // triangle (the root's own name and transform are not written).
    const std::string copy = tempPath();
    ASSERT_EQ(1, hpsWriteBogusVRMLFile(copy.c_str(), first.root.get()));
    const Outcome second = hpscorpus::readQuietly(copy);
    std::remove(copy.c_str());
    ASSERT_TRUE(second.root) << hpscorpus::errorText(second.errors);
    EXPECT_EQ(first.census, second.census) << hpscorpus::tableRow("written", second, second);
    // The written file is read back without a single record.
    EXPECT_EQ("-", hpscorpus::errorText(second.errors));
}

std::string nameOf(const testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (char ch : info.param) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    // Different paths may spell the same name; the index keeps them apart.
    static std::set<std::string> seen;
    if (!seen.insert(name).second) name += "_" + std::to_string(info.index);
    return name;
}

INSTANTIATE_TEST_SUITE_P(Shared, CorpusFile, testing::ValuesIn(hpscorpus::corpusFiles(kCorpusDir)), nameOf);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusFile);

TEST(CorpusTable, EveryRowNamesAFileOfTheCorpus) {
    const auto files = hpscorpus::corpusFiles(kCorpusDir);
    if (files.empty()) GTEST_SKIP() << "no corpus at " << kCorpusDir;
    const std::set<std::string> present(files.begin(), files.end());
    ASSERT_FALSE(table().empty()) << "cannot read " << kTablePath;
    for (const auto& [file, row] : table()) EXPECT_TRUE(present.count(file)) << "stale row: " << row;
}

} // namespace
