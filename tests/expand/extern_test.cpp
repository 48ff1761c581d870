// EXTERNPROTO with hps_VRO_Protos: local files, relative to the file that
// holds the EXTERNPROTO, plain or gzip, "#Name" or the first PROTO; urls that
// lead nowhere build nothing and leave one record.
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "ExpandFixtures.h"
#include "base/LocalFiles.h"
#include "expand/ExternFiles.h"
#include "support/Deadline.h"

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
    static void SetUpTestSuite() {
        const std::string lib = writeFile("", "");
        mkdir((lib + "lib").c_str(), 0700);
        writeFile("lib/protos.wrl", kLibrary);
        // One library that names another, relative to its own directory.
        writeFile("lib/chain.wrl", "#VRML V2.0 utf8\nEXTERNPROTO S [ ] \"protos.wrl#Second\"\n"
                                   "PROTO Chained [ ] { Group { children S { size 9 9 9 } } }\n");
        gzFile gz = gzopen((lib + "lib/packed.wrl").c_str(), "wb");
        gzputs(gz, kLibrary);
        gzclose(gz);
        // Files that are not VRML 2.0, though the expansion could read them.
        writeFile("lib/secret.txt", "PROTO Secret=hunter2 [ ] { Shape { geometry Box { } } }\n");
        writeFile("lib/passwd", "root:x:0:0:root:/root:/bin/bash\n");
        writeFile("outside.wrl", kLibrary);
        mkfifo((lib + "lib/pipe.wrl").c_str(), 0600);
    }
    static std::string directory() { return writeFile("", ""); }
};

struct ExternCase {
    const char* name;
    const char* text;
    const char* summary;
};

const ExternCase kResolved[] = {
    {"firstProtoOfTheFile", "EXTERNPROTO A [ field SFFloat r ] \"lib/protos.wrl\"\nA { } A { r 2 }",
     "Sep[Sphere(5 5) Sphere(2 2)]"},
    {"protoByName", "EXTERNPROTO B [ field SFVec3f size ] [ \"lib/protos.wrl#Second\" ]\nB { }",
     "Sep[Box(1 2 3)]"},
    {"fileUrlAndGzip", "EXTERNPROTO B [ ] [ \"file:lib/packed.wrl#Second\" ]\nB { }", "Sep[Box(1 2 3)]"},
    {"fileSchemeInAnyCase", "EXTERNPROTO B [ ] [ \"FILE:lib/protos.wrl#Second\" ]\nB { }", "Sep[Box(1 2 3)]"},
    // Refused files are passed over as missing ones are.
    {"notVrmlPassedOver", "EXTERNPROTO A [ ] [ \"lib/secret.txt\" \"lib/protos.wrl\" ]\nA { }", "Sep[Sphere(5 5)]"},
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

// file://localhost/path and file:///path name a file of this machine.
TEST_F(ExternTest, AbsoluteFileUrlsOfThisHost) {
    for (const std::string scheme : {"file://localhost", "file://", "FILE://localhost"}) {
        const auto r = readText(vrml("EXTERNPROTO B [ ] \"" + scheme + directory() + "lib/protos.wrl#Second\"\nB { }"));
        EXPECT_EQ(r.summary, "Sep[Box(1 2 3)]") << scheme;
        EXPECT_EQ(r.errors, "") << scheme;
    }
    const auto other = readText(vrml("EXTERNPROTO B [ ] \"file://elsewhere" + directory() + "lib/protos.wrl\"\nB { }"));
    EXPECT_EQ(other.summary, "Sep");
}

struct RefusedCase {
    const char* name;
    const char* url;
    const char* record; // after "NoFile@2:EXTERNPROTO A: no url read: "
};

// A file that does not begin as VRML 2.0 is refused before any of it is
// read: the record names the url and quotes nothing the file holds.
const RefusedCase kRefused[] = {
    {"protoWithoutHeader", "lib/secret.txt", "\"lib/secret.txt\" (the file has no VRML 2.0 header)"},
    {"passwordFile", "lib/passwd", "\"lib/passwd\" (the file has no VRML 2.0 header)"},
    {"fifo", "lib/pipe.wrl", "\"lib/pipe.wrl\""},
    {"directory", "lib", "\"lib\""},
    {"device", "/dev/zero", "\"/dev/zero\""},
};

class RefusedTest : public ExternTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTest, BuildsNothingAndQuotesNothingOfTheFile) {
    const std::string text = vrml(std::string("EXTERNPROTO A [ ] \"") + GetParam().url + "\"\nA { }");
    // A FIFO must not hold the read up: in a child that must end in time.
    ASSERT_TRUE(hpstest::returnsWithin(std::chrono::seconds(5), [&] { readText(text); }));
    const std::size_t opens = hpsvrml::localFileOpens();
    const auto r = readText(text);
    EXPECT_EQ(r.summary, "Sep");
    EXPECT_EQ(r.errors, std::string("NoFile@2:EXTERNPROTO A: no url read: ") + GetParam().record);
    // Only a regular file is opened, to look at its first line.
    EXPECT_EQ(hpsvrml::localFileOpens() - opens, std::string(GetParam().record).find('(') != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Extern, RefusedTest, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// hpsVRMLSetFileRoot confines EXTERNPROTO files as it does Inline ones.
TEST_F(ExternTest, FileRootConfinesTheFiles) {
    ASSERT_EQ(hpsVRMLSetFileRoot((directory() + "lib").c_str()), 1);
    const auto r = readText(vrml("EXTERNPROTO In [ ] \"lib/protos.wrl\"\n"
                                 "EXTERNPROTO Out [ ] [ \"outside.wrl\" \"lib/../outside.wrl\" ]\nIn { } Out { }"));
    hpsVRMLSetFileRoot(nullptr);
    EXPECT_EQ(r.summary, "Sep[Sphere(5 5)]");
    EXPECT_EQ(r.errors, "NoFile@3:EXTERNPROTO Out: no url read: \"outside.wrl\" (the file lies outside the file root) "
                        "\"lib/../outside.wrl\" (the file lies outside the file root)");
}

// However many urls and declarations name a file, one read opens it once:
// a refused file too, and across the files Inlines name.
TEST_F(ExternTest, EachFileIsOpenedOncePerRead) {
    std::string many;
    for (int i = 0; i < 50; ++i)
        many += "EXTERNPROTO A" + std::to_string(i) + " [ ] [ \"lib/secret.txt\" \"lib/protos.wrl\" ]\n";
    std::size_t opens = hpsvrml::localFileOpens();
    const auto r = readText(vrml(many + "A49 { }"));
    EXPECT_EQ(r.summary, "Sep[Sphere(5 5)]");
    EXPECT_EQ(hpsvrml::localFileOpens() - opens, 2u);

    const std::string uses = vrml("EXTERNPROTO S [ ] \"lib/protos.wrl#Second\"\nS { }\n");
    writeFile("inl1.wrl", uses);
    writeFile("inl2.wrl", uses);
    writeFile("inl3.wrl", uses);
    opens = hpsvrml::localFileOpens();
    const auto inlined = readText(vrml("Inline { url \"inl1.wrl\" } Inline { url \"inl2.wrl\" } "
                                       "Inline { url \"inl3.wrl\" }\n"),
                                  hps_VRO_Protos | hps_VRO_Inline);
    EXPECT_EQ(inlined.summary, "Sep[Sep[Box(1 2 3)] Sep[Box(1 2 3)] Sep[Box(1 2 3)]]");
    EXPECT_EQ(hpsvrml::localFileOpens() - opens, 3u + 1u); // the three inlined files, the library once
    // The next read reads it again: what a read keeps is its own.
    opens = hpsvrml::localFileOpens();
    readText(vrml("EXTERNPROTO A [ ] \"lib/protos.wrl\"\nA { }"));
    EXPECT_EQ(hpsvrml::localFileOpens() - opens, 1u);
}

// The bytes of the external files of one read are bounded: past the budget
// an EXTERNPROTO is not found, and its record says why.  A file read already
// costs nothing more, and each read has the whole budget.
TEST_F(ExternTest, ByteBudgetOfARead) {
    hpsvrml::expand::setExternByteBudget(std::string(kLibrary).size() + 10);
    const auto r = readText(vrml("EXTERNPROTO A [ ] \"lib/protos.wrl\"\n"
                                 "EXTERNPROTO B [ ] \"lib/packed.wrl#Second\"\n"
                                 "EXTERNPROTO C [ ] \"lib/protos.wrl#Second\"\nA { } B { } C { }"));
    const auto next = readText(vrml("EXTERNPROTO B [ ] \"lib/packed.wrl#Second\"\nB { }"));
    hpsvrml::expand::setExternByteBudget(0);
    EXPECT_EQ(r.summary, "Sep[Sphere(5 5) Box(1 2 3)]");
    EXPECT_EQ(r.errors, "NoFile@3:EXTERNPROTO B: no url read: \"lib/packed.wrl#Second\" "
                        "(the read's budget of bytes of external files is spent)");
    EXPECT_EQ(next.summary, "Sep[Box(1 2 3)]");
    EXPECT_EQ(next.errors, "");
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
