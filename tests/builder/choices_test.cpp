// hps_VRO_Choices: a Switch builds only choice[whichChoice], a LOD only its
// first level; without the bit every choice and level is built.
//
// Each row is a scene body read with the bit and without it, and the two
// scenes it must give (summary grammar in SceneSummary.h).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <hpsVRML.h>

#include "SceneSummary.h"

namespace hpsbuildertest {
namespace {

const char kHeader[] = "#VRML V2.0 utf8\n";

struct ChoiceRow {
    const char* name;
    const char* body;
    const char* chosen;   // the scene with hps_VRO_Choices
    const char* everyOne; // the scene of the default read
    const char* errors = "";
};

class ChoiceRows : public testing::TestWithParam<ChoiceRow> {};

TEST_P(ChoiceRows, BuildOnlyTheChosenChild) {
    const ChoiceRow& row = GetParam();
    const std::string text = std::string(kHeader) + row.body;
    const ReadResult chosen = readText(text, hps_VRO_Choices);
    EXPECT_EQ(chosen.summary, row.chosen);
    EXPECT_EQ(chosen.errors, row.errors);
    EXPECT_EQ(chosen.out, "");
    const ReadResult every = readText(text);
    EXPECT_EQ(every.summary, row.everyOne);
    EXPECT_EQ(every.errors, row.errors);
}

std::string rowName(const testing::TestParamInfo<ChoiceRow>& info) { return info.param.name; }

// Three children that build one node each.
#define THREE "choice [ Shape { geometry Box { } } Shape { geometry Sphere { } } Shape { geometry Cone { } } ]"
const char kThree[] = "Sep[Box(2 2 2) Sphere(1 1) Cone(1 2 1.11803)]";

INSTANTIATE_TEST_SUITE_P(
    Switch, ChoiceRows,
    testing::Values(
        ChoiceRow{"WhichChoiceDefaultIsNone", "Switch { " THREE " }", "Sep", kThree},
        ChoiceRow{"WhichChoiceMinusOneIsNone", "Switch { whichChoice -1 " THREE " }", "Sep", kThree},
        ChoiceRow{"WhichChoiceZero", "Switch { whichChoice 0 " THREE " }", "Sep[Box(2 2 2)]", kThree},
        ChoiceRow{"WhichChoiceOne", "Switch { whichChoice 1 " THREE " }", "Sep[Sphere(1 1)]", kThree},
        ChoiceRow{"WhichChoiceLast", "Switch { whichChoice 2 " THREE " }", "Sep[Cone(1 2 1.11803)]", kThree},
        ChoiceRow{"WhichChoiceOutOfRangeIsNone", "Switch { whichChoice 3 " THREE " }", "Sep", kThree},
        ChoiceRow{"WhichChoiceBelowMinusOneIsNone", "Switch { whichChoice -2 " THREE " }", "Sep", kThree},
        ChoiceRow{"WhichChoiceInHex", "Switch { whichChoice 0x1 " THREE " }", "Sep[Sphere(1 1)]", kThree},
        // Field order carries no meaning: the choice is known only at the end.
        ChoiceRow{"WhichChoiceAfterChoice", "Switch { " THREE " whichChoice 1 }", "Sep[Sphere(1 1)]", kThree},
        ChoiceRow{"LastWhichChoiceWins", "Switch { whichChoice 0 " THREE " whichChoice 2 }",
                  "Sep[Cone(1 2 1.11803)]", kThree},
        // A repeated choice field: its last value is the list.
        ChoiceRow{"LastChoiceListWins",
                  "Switch { choice Shape { geometry Box { } } whichChoice 0 choice Shape { geometry Sphere { } } }",
                  "Sep[Sphere(1 1)]", "Sep[Box(2 2 2) Sphere(1 1)]"},
        ChoiceRow{"SingleChoiceWithoutBrackets", "Switch { whichChoice 0 choice Shape { geometry Box { } } }",
                  "Sep[Box(2 2 2)]", "Sep[Box(2 2 2)]"},
        ChoiceRow{"EmptyChoiceList", "Switch { whichChoice 0 choice [ ] } Shape { geometry Box { } }",
                  "Sep[Box(2 2 2)]", "Sep[Box(2 2 2)]"},
        // Children that build nothing still count: NULL, a skipped PointSet,
        // a Shape without geometry, a light.
        ChoiceRow{"NullCounts", "Switch { whichChoice 1 choice [ NULL Shape { geometry Box { } } ] }",
                  "Sep[Box(2 2 2)]", "Sep[Box(2 2 2)]"},
        ChoiceRow{"PointSetCounts",
                  "Switch { whichChoice 1 choice [ Shape { geometry PointSet { } } Shape { geometry Box { } } ] }",
                  "Sep[Box(2 2 2)]", "Sep[Box(2 2 2)]"},
        ChoiceRow{"ChildBuildingNothingCounts",
                  "Switch { whichChoice 2 choice [ Shape { } DirectionalLight { } Shape { geometry Box { } } ] }",
                  "Sep[Box(2 2 2)]", "Sep[Box(2 2 2)]"},
        ChoiceRow{"ChosenChildBuildsNothing",
                  "Switch { whichChoice 0 choice [ Shape { } Shape { geometry Box { } } ] }", "Sep",
                  "Sep[Box(2 2 2)]"},
        // A child that builds several nodes, each hanging under the enclosing
        // separator (an Anchor adds none), is kept or dropped whole.
        ChoiceRow{"ChildOfSeveralNodes",
                  "Transform { children Switch { whichChoice 1 choice [ Shape { geometry Cone { } } "
                  "Anchor { children [ Shape { geometry Box { } } Shape { geometry Sphere { } } ] } "
                  "Shape { geometry Cylinder { } } ] } }",
                  "Sep[Sep[Box(2 2 2) Sphere(1 1)]]",
                  "Sep[Sep[Cone(1 2 1.11803) Box(2 2 2) Sphere(1 1) Cyl(1 2 1.41421)]]"},
        ChoiceRow{"SiblingsBeforeAndAfterStay",
                  "Shape { geometry Box { } } Switch { whichChoice 0 choice [ Transform { } Group { } ] } "
                  "Shape { geometry Sphere { } }",
                  "Sep[Box(2 2 2) Sep Sphere(1 1)]", "Sep[Box(2 2 2) Sep Sep Sphere(1 1)]"},
        // A USE in the list is a child; a USE of a name DEF'd in an unchosen
        // child still copies its node.
        ChoiceRow{"UseAsChoice",
                  "DEF B Transform { translation 1 0 0 } Switch { whichChoice 1 choice [ Group { } USE B ] }",
                  "Sep[Sep#B t(1 0 0) Sep#B t(1 0 0)]", "Sep[Sep#B t(1 0 0) Sep Sep#B t(1 0 0)]"},
        ChoiceRow{"UseOfADefInAnUnchosenChild",
                  "Switch { choice [ DEF T Transform { translation 1 2 3 children Shape { geometry Box { } } } ] } "
                  "USE T",
                  "Sep[Sep#T t(1 2 3)[Box(2 2 2)]]", "Sep[Sep#T t(1 2 3)[Box(2 2 2)] Sep#T t(1 2 3)[Box(2 2 2)]]"},
        ChoiceRow{"UseOfADefInAnUnchosenChildOfTheSameSwitch",
                  "Switch { whichChoice 1 choice [ DEF S Shape { geometry Sphere { radius 2 } } USE S ] }",
                  "Sep[Sphere(2 2)]", "Sep[Sphere(2 2) Sphere(2 2)]"},
        ChoiceRow{"UseOfANamedShapeInsideAnUnchosenGroup",
                  "Switch { choice Group { children DEF S Shape { geometry Cone { } } } } "
                  "Transform { children USE S }",
                  "Sep[Sep[Cone(1 2 1.11803)]]", "Sep[Sep[Cone(1 2 1.11803)] Sep[Cone(1 2 1.11803)]]"},
        // Nested: the inner choice inside the outer one, each on its own.
        ChoiceRow{"NestedSwitches",
                  "Switch { whichChoice 1 choice [ Shape { geometry Cone { } } "
                  "Switch { whichChoice 0 choice [ Shape { geometry Box { } } Shape { geometry Sphere { } } ] } "
                  "Shape { geometry Cylinder { } } ] }",
                  "Sep[Box(2 2 2)]",
                  "Sep[Cone(1 2 1.11803) Box(2 2 2) Sphere(1 1) Cyl(1 2 1.41421)]"},
        ChoiceRow{"NestedSwitchInAnUnchosenChild",
                  "Switch { whichChoice 0 choice [ Shape { geometry Cone { } } "
                  "Switch { whichChoice 0 choice Shape { geometry Box { } } } ] }",
                  "Sep[Cone(1 2 1.11803)]", "Sep[Cone(1 2 1.11803) Box(2 2 2)]"},
        ChoiceRow{"SwitchInsideATransformField",
                  "Transform { children Switch { choice [ Shape { geometry Box { } } Shape { geometry Sphere { } } ] "
                  "whichChoice 1 } translation 1 0 0 }",
                  "Sep[Sep t(1 0 0)[Sphere(1 1)]]", "Sep[Sep t(1 0 0)[Box(2 2 2) Sphere(1 1)]]"}),
    rowName);

INSTANTIATE_TEST_SUITE_P(
    Lod, ChoiceRows,
    testing::Values(
        ChoiceRow{"FirstLevelOnly",
                  "LOD { range [ 10 20 ] level [ Shape { geometry Cylinder { } } Shape { geometry Cone { } } "
                  "Shape { geometry Box { } } ] }",
                  "Sep[Cyl(1 2 1.41421)]", "Sep[Cyl(1 2 1.41421) Cone(1 2 1.11803) Box(2 2 2)]"},
        ChoiceRow{"NoLevels", "LOD { center 1 2 3 } Shape { geometry Box { } }", "Sep[Box(2 2 2)]",
                  "Sep[Box(2 2 2)]"},
        ChoiceRow{"SingleLevelWithoutBrackets", "LOD { level Transform { translation 1 0 0 } }",
                  "Sep[Sep t(1 0 0)]", "Sep[Sep t(1 0 0)]"},
        ChoiceRow{"FirstLevelBuildsNothing", "LOD { level [ NULL Shape { geometry Box { } } ] }", "Sep",
                  "Sep[Box(2 2 2)]"},
        // An inner LOD's center, a value of a field without field events,
        // comes while the outer LOD's level is the open field.
        ChoiceRow{"NestedLodsWithCenters",
                  "LOD { level [ LOD { center 0 0 0 level [ Shape { geometry Box { } } Shape { geometry Sphere { } } ] "
                  "center 1 1 1 } Shape { geometry Cone { } } ] }",
                  "Sep[Box(2 2 2)]", "Sep[Box(2 2 2) Sphere(1 1) Cone(1 2 1.11803)]"},
        ChoiceRow{"SwitchInsideALevel",
                  "LOD { level [ Group { children Switch { whichChoice 1 choice [ Shape { geometry Box { } } "
                  "Shape { geometry Sphere { } } ] } } Shape { geometry Cone { } } ] }",
                  "Sep[Sep[Sphere(1 1)]]", "Sep[Sep[Box(2 2 2) Sphere(1 1)] Cone(1 2 1.11803)]"},
        ChoiceRow{"LodInsideAChoice",
                  "Switch { whichChoice 0 choice [ LOD { level [ Shape { geometry Box { } } "
                  "Shape { geometry Sphere { } } ] } Shape { geometry Cone { } } ] }",
                  "Sep[Box(2 2 2)]", "Sep[Box(2 2 2) Sphere(1 1) Cone(1 2 1.11803)]"},
        // A Collision's proxy inside a level is built as it always is.
        ChoiceRow{"ProxyInsideALevel",
                  "LOD { level [ Collision { proxy Shape { geometry Box { } } } Shape { geometry Cone { } } ] }",
                  "Sep[Sep[Box(2 2 2)]]", "Sep[Sep[Box(2 2 2)] Cone(1 2 1.11803)]"}),
    rowName);

std::size_t countNodes(const hpsNode* node) {
    std::size_t n = 1;
    if (const auto* sep = dynamic_cast<const hpsSeparator*>(node))
        for (int i = 0; i < sep->getNumChildren(); ++i) n += countNodes(sep->getChild(i));
    return n;
}

// A scene of a hundred Switches of ten children each: the default read
// builds all thousand, the bit one per Switch.
TEST(Choices, NodeCountsWithAndWithoutTheBit) {
    std::string text = kHeader;
    for (int s = 0; s < 100; ++s) {
        text += "Switch { whichChoice " + std::to_string(s % 10) + " choice [";
        for (int c = 0; c < 10; ++c) text += " Transform { children Shape { geometry Box { } } }";
        text += " ] }\n";
    }
    const ReadResult every = readText(text);
    const ReadResult chosen = readText(text, hps_VRO_Choices);
    ASSERT_TRUE(every.root);
    ASSERT_TRUE(chosen.root);
    EXPECT_EQ(countNodes(every.root.get()), 1u + 100 * 10 * 2);
    EXPECT_EQ(countNodes(chosen.root.get()), 1u + 100 * 2);
    EXPECT_EQ(chosen.errors, "");
}

// A Switch in a prototype's body: each instance chooses by its own field.
TEST(Choices, SwitchInAPrototypeBody) {
    const std::string text = std::string(kHeader) +
                             "PROTO Pick [ field SFInt32 which -1 ] { Switch { whichChoice IS which choice [ "
                             "Shape { geometry Box { } } Shape { geometry Sphere { } } ] } }\n"
                             "Pick { which 1 } Pick { } Pick { which 0 }\n";
    const ReadResult chosen = readText(text, hps_VRO_Protos | hps_VRO_Choices);
    EXPECT_EQ(chosen.summary, "Sep[Sphere(1 1) Box(2 2 2)]");
    EXPECT_EQ(chosen.errors, "");
    const ReadResult every = readText(text, hps_VRO_Protos);
    EXPECT_EQ(every.summary, "Sep[Box(2 2 2) Sphere(1 1) Box(2 2 2) Sphere(1 1) Box(2 2 2) Sphere(1 1)]");
}

// A syntax error after a Switch has set children aside frees them with the
// partial scene (the sanitizer presets see a leak).
TEST(Choices, SyntaxErrorAfterASwitchLeavesNothing) {
    const ReadResult r = readText(std::string(kHeader) +
                                      "Switch { choice [ DEF T Transform { children Shape { geometry Box { } } } ] }\n"
                                      "USE T Shape { geometry Box { size 1 1 } }\n",
                                  hps_VRO_Choices);
    EXPECT_EQ(r.summary, "null");
    EXPECT_EQ(r.errors, "SyntaxError@3:1 1");
}

} // namespace
} // namespace hpsbuildertest
