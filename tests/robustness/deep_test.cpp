// Deep scenes: deep nesting in the text, far deeper trees built from DEF/USE
// copies, and deep trees made through the host API.  Every
// tree walk (reading, search by name, clone, destroy, write) runs on a thread
// with a small stack: a walk that recursed once per level would overflow it
// long before the bottom, so passing shows that none does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Robustness.h"

namespace {

using hpscorpus::Outcome;
using hpsrobust::runWithStack;

// Far less than a recursive walk needs at the depths below, even at a few
// dozen bytes a frame; enough for the reader's fixed-size frames.
constexpr std::size_t kSmallStack = 256 * 1024;

std::string nested(const std::string& open, const std::string& close, int depth, const std::string& inner) {
    std::string text;
    text.reserve(static_cast<std::size_t>(depth) * (open.size() + close.size()) + inner.size());
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

std::string nestedTransforms(int depth, const std::string& inner = "") {
    return nested("Transform { children [ ", "] } ", depth, inner);
}

const char* const kHeader = "#VRML V2.0 utf8\n";

const char* const kSphere = "Shape { geometry Sphere { } }";

// A hundred thousand levels, far past where the parser's stack leaves its
// frame for the heap: read, written and freed on a small stack, so none of
// them recurses once per level.  (The written text indents every level, so
// it is tens of gigabytes; /dev/null takes it.)
TEST(ParserNesting, HundredThousandLevelsReadWriteAndFree) {
    const int depth = 100000;
    const std::string text = kHeader + nestedTransforms(depth, kSphere);
    runWithStack(kSmallStack, [&] {
        Outcome o = hpsrobust::readText(text);
        ASSERT_TRUE(o.root) << hpsrobust::describeRecords(o);
        EXPECT_EQ("-", hpscorpus::errorText(o.errors));
        EXPECT_EQ(depth + 1, o.census.maxDepth);
        EXPECT_EQ(depth + 1, o.census.separators);
        EXPECT_EQ(1, o.census.spheres);
        EXPECT_EQ(1, hpsWriteBogusVRMLFile("/dev/null", o.root.get()));
        o.root.reset();
    });
}

// A syntax error at the bottom of deep nesting takes the partial scene apart
// and leaves one record, at the offending token.
TEST(ParserNesting, SyntaxErrorAtTheBottomOfDeepNesting) {
    const int depth = 20000;
    runWithStack(kSmallStack, [&] {
        const Outcome o = hpsrobust::readText(kHeader + nestedTransforms(depth, "bad "));
        EXPECT_FALSE(o.root);
        EXPECT_EQ("", hpsrobust::checkOutcome(o));
        ASSERT_EQ(1u, o.errors.size()) << hpsrobust::describeRecords(o);
        EXPECT_EQ(hps_VET_SyntaxError, o.errors[0].GetError());
        EXPECT_STREQ("bad", o.errors[0].GetMSG());
    });
}

TEST(ParserNesting, EveryGroupingNodeNestsAndReadsOnASmallStack) {
    const int depth = 150;
    for (const char* open : {"Transform { children [ ", "Group { children [ ", "Collision { children [ ",
                             "Anchor { children [ ", "Billboard { children [ ", "Switch { choice [ "}) {
        runWithStack(kSmallStack, [&] {
            const Outcome o =
                hpsrobust::readText(kHeader + nested(open, "] } ", depth, "Shape { geometry Box { } }"));
            ASSERT_TRUE(o.root) << open << hpsrobust::describeRecords(o);
            EXPECT_EQ(1, o.census.boxes) << open;
        });
    }
}

// A chain made of copies: each step nests `perStep` Transforms over a USE of
// the step before, so the depth grows by perStep a step while the text grows
// by about as many words.  The bottom is a named Box.
std::string copyChain(int steps, int perStep) {
    std::string text = kHeader;
    text += "DEF S0 Transform { children [ DEF Bottom Transform { children [ Shape { geometry Box { } } ] } ] }\n";
    for (int s = 1; s <= steps; ++s)
        text += "DEF S" + std::to_string(s) + " Transform { children [ " +
                nestedTransforms(perStep - 1, "USE S" + std::to_string(s - 1) + " ") + "] }\n";
    return text;
}

TEST(DefUseDepth, CopiesBuildTreesFarDeeperThanTheTextNests) {
    const int steps = 50, perStep = 200;
    runWithStack(kSmallStack, [&] {
        Outcome o = hpsrobust::readText(copyChain(steps, perStep));
        ASSERT_TRUE(o.root) << hpsrobust::describeRecords(o);
        EXPECT_EQ("-", hpscorpus::errorText(o.errors));
        // S40 holds S39 ... S0: its bottom Box lies perStep levels per step
        // below it, and S40 hangs under the root.
        const int deepest = 1 + steps * perStep + 1 + 1;
        EXPECT_EQ(deepest, o.census.maxDepth);
        RecordProperty("copy_chain_depth", o.census.maxDepth);

        // The first node named Bottom is the original, under S0.
        hpsNode* bottom = o.root->getByName(hpsNodeName("Bottom"));
        ASSERT_TRUE(bottom);
        EXPECT_EQ(o.root->getChild(0), bottom->getParent());

        std::unique_ptr<hpsNode> copy(o.root->Clone());
        ASSERT_TRUE(copy);
        EXPECT_EQ(o.census, hpscorpus::census(dynamic_cast<hpsSeparator*>(copy.get())));
        copy.reset();
        o.root.reset(); // destroys the whole tree
    });
}

TEST(DefUseDepth, ASyntaxErrorBelowADeepCopyTakesThePartialSceneApart) {
    // The builder destroys the partial scene itself after a syntax error.
    runWithStack(kSmallStack, [&] {
        const Outcome o = hpsrobust::readText(copyChain(50, 200) + "Transform { children [ USE S50 } ");
        EXPECT_FALSE(o.root);
        EXPECT_EQ("", hpsrobust::checkOutcome(o));
        ASSERT_EQ(1u, o.errors.size()) << hpsrobust::describeRecords(o);
        EXPECT_EQ(hps_VET_SyntaxError, o.errors[0].GetError());
    });
}

TEST(HostDepth, SearchCloneAndDestroyThreeHundredThousandLevelsOnASmallStack) {
    runWithStack(kSmallStack, [] {
        std::unique_ptr<hpsSeparator> root(hpsrobust::makeChain(300000, "bottom"));
        const hpscorpus::Census c = hpscorpus::census(root.get());
        EXPECT_EQ(300000, c.maxDepth);
        hpsNode* bottom = root->getByName(hpsNodeName("bottom"));
        ASSERT_TRUE(bottom);
        EXPECT_EQ(nullptr, root->getByName(hpsNodeName("nowhere")));
        {
            std::unique_ptr<hpsNode> copy(root->Clone());
            EXPECT_EQ(c, hpscorpus::census(dynamic_cast<hpsSeparator*>(copy.get())));
        }
        // A subtree taken out of the chain and deleted on its own.
        hpsSeparator* middle = root.get();
        for (int i = 0; i < 150000; ++i) middle = static_cast<hpsSeparator*>(middle->getChild(0));
        hpsSeparator* parent = middle->getParent();
        ASSERT_TRUE(parent->removeChild(middle));
        delete middle;
        EXPECT_EQ(149999, hpscorpus::census(root.get()).maxDepth);
        EXPECT_EQ(0, parent->getNumChildren());
    });
}

// The writer indents four blanks per level and gives each separator two
// levels, so its output grows with the square of the depth: a few thousand
// levels make tens of megabytes.  That is enough to show that it does not
// recurse: a recursive writer would need far more than this stack.
TEST(HostDepth, WriterWalksThousandsOfLevelsOnATinyStack) {
    const int depth = 3000;
    std::unique_ptr<hpsSeparator> root(hpsrobust::makeChain(depth, "bottom"));
    int result = 0;
    runWithStack(64 * 1024, [&] { result = hpsWriteBogusVRMLFile("/dev/null", root.get()); });
    EXPECT_EQ(1, result);
}

TEST(HostDepth, DeepWrittenSceneReadsBack) {
    // Each written separator is a Transform inside "children [ ]".
    const int depth = 2000;
    std::unique_ptr<hpsSeparator> root(hpsrobust::makeChain(depth, "bottom"));
    std::string records;
    const hpscorpus::Census again = hpsrobust::writeAndReread(root.get(), &records);
    EXPECT_EQ("", records);
    EXPECT_EQ(depth, again.maxDepth);
    EXPECT_EQ(depth + 1, again.separators);
}

} // namespace
