// The inputs that once broke a read (found by the fuzzer or by the tests
// beside this one), kept in regressions/ and read again under the fuzzer's
// own checks: a scene or exactly one syntax error; the same outcome whatever
// the size of the input's blocks, with or without the scanner's hand-written
// list matcher; a scene that clones to an equal census; and a written scene
// that reads back with every node.  A new finding goes in as a small file
// of its own (never a copy of a corpus file), named for what it does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Robustness.h"
#include "builder/SceneBuilder.h"
#include "base/ReadBudget.h"

namespace {

using hpscorpus::Outcome;
using hpsrobust::describeRecords;

const std::string kDir = std::string(HPS_TEST_DATA_DIR) + "/robustness/regressions";

std::vector<std::string> regressionFiles() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(kDir, ec))
        if (entry.path().extension() == ".wrl") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Regression : public testing::TestWithParam<std::string> {};

// The fuzzer's limits on USE copies and triangles, so that a kept input
// reads as it did there.
struct FuzzerCopyLimit {
    FuzzerCopyLimit() {
        hpsvrml::setUseCopyLimit(std::size_t(1) << 18);
        hpsvrml::setBudgetFigure(hpsvrml::Budgeted::Triangles,
                                 {std::size_t(1) << 18, hpsvrml::kBudgetFigures[0].perInputByte});
    }
    ~FuzzerCopyLimit() {
        hpsvrml::setUseCopyLimit(0);
        hpsvrml::restoreBudgetFigures();
    }
};

TEST_P(Regression, ReadsUnderTheFuzzerChecks) {
    const FuzzerCopyLimit limit;
    const std::string path = kDir + "/" + GetParam();
    Outcome whole = hpscorpus::readQuietly(path);
    ASSERT_EQ("", hpsrobust::checkOutcome(whole)) << describeRecords(whole);
    const std::string records = describeRecords(whole);

    for (std::size_t block : {1, 3, 61, 4096}) {
        for (bool fastPath : {true, false}) {
            const Outcome o = hpsrobust::readInBlocks(path, block, fastPath);
            EXPECT_EQ(records, describeRecords(o)) << "blocks of " << block << (fastPath ? "" : ", rules only");
            EXPECT_EQ(whole.census, o.census) << "blocks of " << block << (fastPath ? "" : ", rules only");
        }
    }
    if (!whole.root) return;

    std::unique_ptr<hpsNode> copy(whole.root->Clone());
    EXPECT_EQ(whole.census, hpscorpus::census(dynamic_cast<hpsSeparator*>(copy.get())));
    copy.reset();

    // Deeper scenes than the parser nests cannot be read back; the writer's
    // corner normals come back as conversion failures (see the corpus test).
    if (whole.census.maxDepth > 100) return;
    std::string again;
    const hpscorpus::Census written = hpsrobust::writeAndReread(whole.root.get(), &again);
    EXPECT_EQ(whole.census, written) << again;
    EXPECT_EQ(std::string::npos, again.find("SyntaxError")) << again;
}

INSTANTIATE_TEST_SUITE_P(Kept, Regression, testing::ValuesIn(regressionFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (char ch : info.param)
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

TEST(Regressions, TheFolderHoldsFiles) { EXPECT_FALSE(regressionFiles().empty()) << kDir; }

} // namespace
