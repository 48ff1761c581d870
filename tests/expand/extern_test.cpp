// EXTERNPROTO with hps_VRO_Protos: local files, relative to the file that
// holds the EXTERNPROTO, plain or gzip, "#Name" or the first PROTO; urls that
// lead nowhere build nothing and leave one record.
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "ExpandFixtures.h"

namespace {

using hpsexpandtest::readText;
using hpsexpandtest::readWith;
using hpsexpandtest::vrml;
using hpsexpandtest::writeFile;

// First and Second have different shapes and defaults, so a summary tells which one was used: a
// sphere of radius 5 or a box of 1 2 3. A cone in the result would mean that the library's own
// scene leaked in.
const char* const kLibrary =
    "#VRML V2.0 utf8\n"
    "PROTO First [ field SFFloat r 5 ] { Shape { geometry Sphere { radius IS r } } }\n"
    "PROTO Second [ field SFVec3f size 1 2 3 ] { Shape { geometry Box { size IS size } } }\n"
    "Shape { geometry Cone { } }\n"; // not part of any scene that uses the library

class ExternTest : public ::testing::Test {
protected:
    // Runs once for each suite built on this fixture, so again for ResolvedTest in the same
    // process. That does no harm: mkdir fails on the existing directory and the files are written
    // anew with the same content.
    static void SetUpTestSuite() {
        // Empty name: this fetches the directory's path, with its trailing slash, and makes sure
        // it exists before lib is created in it.
        const std::string lib = writeFile("", "");
        mkdir((lib + "lib").c_str(), 0700);
        writeFile("lib/protos.wrl", kLibrary);
        // One library that names another, relative to its own directory.
        writeFile("lib/chain.wrl", "#VRML V2.0 utf8\nEXTERNPROTO S [ ] \"protos.wrl#Second\"\n"
                                   "PROTO Chained [ ] { Group { children S { size 9 9 9 } } }\n");
        // The name ends in .wrl although the content is gzip, so the reader cannot tell from the
        // name.
        gzFile gz = gzopen((lib + "lib/packed.wrl").c_str(), "wb");
        gzputs(gz, kLibrary);
        gzclose(gz);
    }
};

struct ExternCase {
    const char* name;
    const char* text;
    const char* summary;
};

// An instance takes its defaults from the definition in the file, as the EXTERNPROTO declares
// none: A { } gives radius 5, A { r 2 } gives 2. In the chained case the Group of Chained adds the
// inner Sep around the box.
const ExternCase kResolved[] = {
    {"firstProtoOfTheFile", "EXTERNPROTO A [ field SFFloat r ] \"lib/protos.wrl\"\nA { } A { r 2 }",
     "Sep[Sphere(5 5) Sphere(2 2)]"},
    {"protoByName", "EXTERNPROTO B [ field SFVec3f size ] [ \"lib/protos.wrl#Second\" ]\nB { }",
     "Sep[Box(1 2 3)]"},
    {"fileUrlAndGzip", "EXTERNPROTO B [ ] [ \"file:lib/packed.wrl#Second\" ]\nB { }", "Sep[Box(1 2 3)]"},
    {"networkUrlsAreSkipped",
     "EXTERNPROTO A [ ] [ \"http://localhost/protos.wrl\" \"urn:web3d:x\" \"lib/protos.wrl\" ]\nA { }",
     "Sep[Sphere(5 5)]"},
    {"relativeToTheLibrary", "EXTERNPROTO C [ ] \"lib/chain.wrl\"\nC { }", "Sep[Sep[Box(9 9 9)]]"},
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second Test base
// beside ExternTest's.
class ResolvedTest : public ExternTest, public ::testing::WithParamInterface<ExternCase> {};

TEST_P(ResolvedTest, ReadsTheDefinitionOfTheFile) {
    const auto r = readText(vrml(GetParam().text));
    EXPECT_EQ(r.summary, GetParam().summary);
    EXPECT_EQ(r.errors, "");
}

INSTANTIATE_TEST_SUITE_P(Extern, ResolvedTest, ::testing::ValuesIn(kResolved),
                         [](const auto& info) { return std::string(info.param.name); });

// M is used twice, once as a child and once as a geometry, but leaves a single record, on the line
// of its EXTERNPROTO. Neither use stops the nodes around it from being built.
TEST_F(ExternTest, UnresolvedBuildsNothingAndRecordsTheUrls) {
    const auto r = readText(vrml("Shape { geometry Box { } }\n"
                                 "EXTERNPROTO M [ field SFFloat r ] [ \"nothere.wrl\" \"http://host/m.wrl\" ]\n"
                                 "Group { children [ M { r 1 } Shape { geometry Cone { } } ] }\n"
                                 "Shape { geometry M { } }\n"));
    EXPECT_EQ(r.summary, "Sep[Box(2 2 2) Sep[Cone(1 2 1.11803)]]");
    EXPECT_EQ(r.errors, "NoFile@3:EXTERNPROTO M: no url read: \"nothere.wrl\" \"http://host/m.wrl\"");
    EXPECT_EQ(r.out, "WARNING: EXTERNPROTO M: no url read: \"nothere.wrl\" \"http://host/m.wrl\"\n");
}

TEST_F(ExternTest, UrlBackToItsOwnFileNeedsTheDefinitionBeforeIt) {
    // The text names its own file, so it needs a fixed name instead of the numbered one readText
    // would pick.
    const std::string path = writeFile("self.wrl", vrml("PROTO Here [ ] { Shape { geometry Box { } } }\n"
                                                        "EXTERNPROTO Again [ ] \"self.wrl#Here\"\n"
                                                        "EXTERNPROTO Later [ ] \"self.wrl#There\"\n"
                                                        "PROTO There [ ] { Shape { geometry Cone { } } }\n"
                                                        "Again { } Later { } There { }\n"));
    const auto r = readWith(path, hps_VRO_Protos);
    // The box comes from Again, whose target Here is defined above it. Later builds nothing
    // because There follows it, and the cone comes from There itself.
    EXPECT_EQ(r.summary, "Sep[Box(2 2 2) Cone(1 2 1.11803)]");
    EXPECT_EQ(r.errors, "NoFile@4:EXTERNPROTO Later: no url read: \"self.wrl#There\"");
}

TEST_F(ExternTest, DirectoriesAndDevicesAreNoFiles) {
    // lib exists, as the directory made by the fixture, so the url is refused for what it is and
    // not for being absent. Reading /dev/zero would never reach an end.
    const auto r = readText(vrml("EXTERNPROTO D [ ] [ \"lib\" \"/dev/zero\" \"file:///dev/null\" ]\nD { }"));
    EXPECT_EQ(r.summary, "Sep");
    EXPECT_EQ(r.errors, "NoFile@2:EXTERNPROTO D: no url read: \"lib\" \"/dev/zero\" \"file:///dev/null\"");
}

} // namespace

namespace {

// The file itself compressed and cut short: the expansion reads all of it
// first, and the damage ends the read as it does by default.
TEST(ExpandInput, DamagedCompressedFileEndsTheRead) {
    // Called for the path; gzopen then rewrites the file with compressed data.
    const std::string path = writeFile("cut.wrl.gz", "");
    gzFile gz = gzopen(path.c_str(), "wb");
    std::string text = "#VRML V2.0 utf8\nPROTO P [ ] { Box { } }\n";
    for (int i = 0; i < 2000; ++i) text += "Shape { geometry P { } }\n";
    gzputs(gz, text.c_str());
    // Closing writes out what zlib still buffers, so it has to come before the file's length is
    // changed.
    gzclose(gz);
    ASSERT_EQ(truncate(path.c_str(), 300), 0);
    const auto r = readWith(path, hps_VRO_Protos);
    EXPECT_EQ(r.summary, "null");
    // The line is left open; only the kind and the message are fixed.
    EXPECT_NE(r.errors.find("SyntaxError@"), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("compressed data is damaged"), std::string::npos) << r.errors;
}

} // namespace
