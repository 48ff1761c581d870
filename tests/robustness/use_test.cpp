// USE against files made to exhaust the reader: copies that double the scene
// with every USE (a few hundred bytes asking for more memory than a machine
// has), and thousands of USEs after a large scene, each of which once walked
// the whole scene to find its name.  The first must end as running out of
// memory does, with the partial scene freed; the second must read quickly
// and pick, for every name, the node a search of the scene would find first.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "Robustness.h"
#include "builder/SceneBuilder.h"

namespace {

using hpscorpus::Outcome;
using hpsrobust::describeRecords;

const std::string kHeader = "#VRML V2.0 utf8\n";

std::string repeat(const std::string& word, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += word;
    return text;
}

TEST(UseCopies, ASceneThatDoublesWithEveryUseEndsAsOutOfMemory) {
    // 64 USEs would ask for 2^64 nodes.
    const Outcome o = hpsrobust::readText(kHeader + "DEF A Group { children [ Shape { geometry Box { } } " +
                                          repeat("USE A ", 64) + "] }\n");
    EXPECT_FALSE(o.root);
    EXPECT_EQ("SyntaxError@2[out of memory]", describeRecords(o));
}

TEST(UseCopies, TheLimitCountsWhatTheCopiesHold) {
    // Ten copies of a 2000-triangle mesh: about 40000 against the limit.
    std::string mesh = "DEF M Shape { geometry IndexedFaceSet { coord Coordinate { point [ ";
    for (int i = 0; i < 2002; ++i) mesh += std::to_string(i) + " 0 " + std::to_string(i % 7) + ", ";
    mesh += "] } coordIndex [ ";
    for (int i = 0; i < 2000; ++i) mesh += std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + " -1 ";
    mesh += "] } }\n";
    const std::string text = kHeader + "DEF G Group { children [ " + mesh + "] }\n" + repeat("USE G\n", 10);

    hpsvrml::setUseCopyLimit(10 * (2 * 8 + 2002 + 2000)); // exactly enough
    const Outcome fits = hpsrobust::readText(text);
    hpsvrml::setUseCopyLimit(10 * (2 * 8 + 2002 + 2000) - 1);
    const Outcome over = hpsrobust::readText(text);
    hpsvrml::setUseCopyLimit(0);

    ASSERT_TRUE(fits.root) << describeRecords(fits);
    EXPECT_EQ(11, fits.census.meshes);
    EXPECT_EQ(11 * 2000, fits.census.triangles);
    EXPECT_FALSE(over.root);
    EXPECT_EQ("SyntaxError@13[out of memory]", describeRecords(over));
}

TEST(UseCopies, ThousandsOfUsesAfterALargeSceneReadQuickly) {
    // 2^16 nodes made by copies, then 20000 USEs of a node defined after
    // them; a search of the whole scene for each would take minutes.
    const std::string text = kHeader + "DEF A Group { children [ Shape { geometry Box { } } " + repeat("USE A ", 15) +
                             "] }\nDEF B Transform { translation 1 2 3 }\nGroup { children [ " +
                             repeat("USE B USE Nothing ", 20000) + "] }\n";
    const Outcome o = hpsrobust::readText(text);
    ASSERT_TRUE(o.root) << describeRecords(o);
    EXPECT_EQ("-", hpscorpus::errorText(o.errors));
    // A with its copies, B, the group, the copies of B, the root.
    EXPECT_EQ(2 * 32768 + 1 + 1 + 20000 + 1, o.census.nodes);
}

// Which node a USE copies: the first one with the name in the scene's
// pre-order, as a search of the scene finds it.
struct UseRow {
    const char* name;
    const char* text;
    const char* translations; // of the top-level separators, in order
};

const UseRow kUseRows[] = {
    {"SecondDefDoesNotHideTheFirst",
     "DEF A Transform { translation 1 0 0 } DEF A Transform { translation 2 0 0 } USE A", "1 2 1"},
    {"NameInsideACopyComesBeforeALaterDef",
     "DEF B Group { children [ DEF C Transform { translation 5 0 0 } ] } USE B "
     "DEF C Transform { translation 9 0 0 } Group { children [ USE C ] } USE C",
     "0 0 9 0 5"},
    {"ANameGivenToACopyNamesTheCopy",
     "DEF A Transform { translation 1 0 0 } DEF Z USE A Transform { translation 3 0 0 } DEF Z Transform { } USE Z",
     "1 1 3 0 1"},
    {"WorldInfoTitleNamesTheRoot",
     "DEF R Transform { translation 4 0 0 } WorldInfo { title \"R\" } Group { children [ USE R ] }", "4 0"},
    {"UseInsideItsOwnDefinitionCopiesWhatIsThere",
     "DEF S Transform { translation 6 0 0 children [ USE S ] } USE S", "6 6"},
    {"NamesInsideAProxy",
     "Collision { proxy DEF P Transform { translation 7 0 0 } } DEF P Transform { translation 8 0 0 } USE P",
     "0 8 7"},
};

class UseLookup : public testing::TestWithParam<UseRow> {};

TEST_P(UseLookup, CopiesTheFirstNodeOfTheName) {
    const UseRow& row = GetParam();
    const Outcome o = hpsrobust::readText(kHeader + row.text + "\n");
    ASSERT_TRUE(o.root) << describeRecords(o);
    std::string xs;
    for (int i = 0; i < o.root->getNumChildren(); ++i) {
        if (!xs.empty()) xs += ' ';
        std::ostringstream x;
        x << o.root->getChild(i)->getTranslation().x;
        xs += x.str();
    }
    EXPECT_EQ(row.translations, xs);
}

INSTANTIATE_TEST_SUITE_P(Names, UseLookup, testing::ValuesIn(kUseRows),
                         [](const testing::TestParamInfo<UseRow>& info) { return info.param.name; });

} // namespace
