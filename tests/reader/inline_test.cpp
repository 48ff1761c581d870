// Inline read with hps_VRO_Inline: relative, file: and gzip files, a url
// entry of another scheme passed over, a missing file, a file that inlines
// itself, two levels and the depth limit, a syntax error inside an inlined
// file, and the default read that reads no Inline.  USE copies of an Inline,
// or of a group holding one, hold copies of the inlined scene; with
// hps_VRO_Choices an Inline among a Switch's unchosen children is not read.
//
// Each row writes its files into a fresh directory and reads "top.wrl";
// "$D/" in the expected records stands for that directory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <hpsVRML.h>

#include "support/GzipFixtures.h"
#include "support/SceneFiles.h"
#include "base/LocalFiles.h"
#include "builder/SceneBuilder.h"
#include "builder/SceneSummary.h"
#include "support/Deadline.h"

namespace {

using hpsbuildertest::readPath;
using hpsbuildertest::ReadResult;

const char kHeader[] = "#VRML V2.0 utf8\n";

using File = hpstest::SceneFile;

// A fresh directory with a sub directory "sub", removed with its files.
struct Directory : hpstest::SceneDirectory {
    Directory() : SceneDirectory("inline") {}
};

struct InlineRow {
    const char* name;
    std::vector<File> files; // the first is top.wrl
    const char* summary;
    const char* errors;
    unsigned options = hps_VRO_Inline;
};

class InlineRows : public testing::TestWithParam<InlineRow> {};

TEST_P(InlineRows, ReadsTheNamedFiles) {
    const InlineRow& row = GetParam();
    Directory dir;
    for (const File& f : row.files) dir.write(f);
    const ReadResult r = readPath(dir.path() + "top.wrl", row.options);
    EXPECT_EQ(r.summary, row.summary);
    EXPECT_EQ(r.errors, dir.expand(row.errors));
    EXPECT_EQ(r.out, "");
}

std::string rowName(const testing::TestParamInfo<InlineRow>& info) { return info.param.name; }

const File kBox{"sub/box.wrl", "Shape { geometry Box { size 1 1 1 } }\n"};
const char kBoxScene[] = "Sep[Sep[Box(1 1 1)]]";

INSTANTIATE_TEST_SUITE_P(
    Inlines, InlineRows,
    testing::Values(
        InlineRow{"RelativeToTheHoldingFile", {{"top.wrl", "Inline { url \"sub/box.wrl\" }\n"}, kBox}, kBoxScene, ""},
        InlineRow{"FileUrl", {{"top.wrl", "Inline { url \"file:sub/box.wrl\" }\n"}, kBox}, kBoxScene, ""},
        InlineRow{"Gzip",
                  {{"top.wrl", "Inline { url \"sub/box.wrl.gz\" }\n"},
                   {"sub/box.wrl.gz", kBox.body, true}},
                  kBoxScene, ""},
        // Another scheme is never fetched: the next entry is taken.
        InlineRow{"NetworkEntryPassedOver",
                  {{"top.wrl", "Inline { url [ \"http://localhost/sub/box.wrl\" \"sub/box.wrl\" ] }\n"}, kBox},
                  kBoxScene, ""},
        InlineRow{"OnlyNetworkEntriesReadNothing",
                  {{"top.wrl", "Inline { url [ \"http://localhost/sub/box.wrl\" \"ftp:sub/box.wrl\" ] }\n"}, kBox},
                  "Sep[Sep]",
                  "NoFile@2:Inline: no readable local file in url \"http://localhost/sub/box.wrl\" "
                  "\"ftp:sub/box.wrl\""},
        InlineRow{"MissingFileRecordedAndTheReadGoesOn",
                  {{"top.wrl", "Inline { url \"gone.wrl\" }\nShape { geometry Sphere { } }\n"}},
                  "Sep[Sep Sphere(1 1)]", "NoFile@2:Inline: no readable local file in url \"gone.wrl\""},
        // Only plain files: a device could hold the read up for ever, and
        // opening some of them does something.
        InlineRow{"DeviceIsNoFile", {{"top.wrl", "Inline { url \"/dev/null\" }\n"}}, "Sep[Sep]",
                  "NoFile@2:Inline: no readable local file in url \"/dev/null\""},
        InlineRow{"DevicesAreNoFilesInAnySpelling",
                  {{"top.wrl", "Inline { url [ \"/dev/zero\" \"file:///dev/zero\" \"FILE://localhost/dev/null\" ] }\n"}},
                  "Sep[Sep]",
                  "NoFile@2:Inline: no readable local file in url \"/dev/zero\" \"file:///dev/zero\" "
                  "\"FILE://localhost/dev/null\""},
        InlineRow{"SelfCycle",
                  {{"top.wrl", "Shape { geometry Sphere { } }\nInline { url \"top.wrl\" }\n"}},
                  "Sep[Sphere(1 1) Sep]", "NoFile@3:Inline: the file inlines itself through url \"top.wrl\""},
        // The inner file's url is relative to its own directory, its record
        // carries its own line and its path, and so does the cycle it closes.
        InlineRow{"TwoLevels",
                  {{"top.wrl", "DEF Outer Inline { url \"sub/mid.wrl\" }\n"},
                   {"sub/mid.wrl", "Transform { scale 1 2 1 children Inline { url \"box.wrl\" } }\n"
                                   "Inline { url \"../top.wrl\" }\n"},
                   kBox},
                  "Sep[Sep#Outer[Sep s(1.33333)[Sep[Box(1 1 1)]] Sep]]",
                  "NonUniformScaleOnNonLeaf@2:$D/sub/mid.wrl; "
                  "NoFile@3:$D/sub/mid.wrl: Inline: the file inlines itself through url \"../top.wrl\""},
        InlineRow{"FileUrlOfThisHostInAnyCase",
                  {{"top.wrl", "Inline { url \"FILE:sub/box.wrl#ignored\" }\n"}, kBox}, kBoxScene, ""},
        InlineRow{"SyntaxErrorInTheInlinedFileNamesIt",
                  {{"top.wrl", "Inline { url \"sub/bad.wrl\" }\nShape { geometry Sphere { } }\n"},
                   {"sub/bad.wrl", "Shape { geometry Box { size 1 1 } }\n"}},
                  "Sep[Sep Sphere(1 1)]", "SyntaxError@2:$D/sub/bad.wrl: 1 1"}),
    rowName);

// A file that does not begin as VRML 2.0 is refused with one record that
// names the url and quotes nothing the file holds: whatever local file a url
// names, none of its text reaches a record.
const char kRefused[] = "NoFile@2:Inline: the file has no VRML 2.0 header, through url \"sub/secret\"";

INSTANTIATE_TEST_SUITE_P(
    NotVrml, InlineRows,
    testing::Values(
        InlineRow{"PasswordFile",
                  {{"top.wrl", "Inline { url \"sub/secret\" }\n"},
                   {"sub/secret", "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1::/usr/sbin:/nologin\n", false, true}},
                  "Sep[Sep]", kRefused},
        InlineRow{"CommentFile",
                  {{"top.wrl", "Inline { url \"sub/secret\" }\n"},
                   {"sub/secret", "# UNCONFIGURED FSTAB\n/dev/sda1 / ext4 rw 0 1\n", false, true}},
                  "Sep[Sep]", kRefused},
        InlineRow{"OtherVrmlVersion",
                  {{"top.wrl", "Inline { url \"sub/secret\" }\n"},
                   {"sub/secret", "#VRML V1.0 ascii\nSeparator { }\n", false, true}},
                  "Sep[Sep]", kRefused},
        InlineRow{"HeaderNotOnTheFirstLine",
                  {{"top.wrl", "Inline { url \"sub/secret\" }\n"},
                   {"sub/secret", "\n#VRML V2.0 utf8\nGroup { }\n", false, true}},
                  "Sep[Sep]", kRefused},
        InlineRow{"EmptyFile",
                  {{"top.wrl", "Inline { url \"sub/secret\" }\n"}, {"sub/secret", "", false, true}},
                  "Sep[Sep]", kRefused},
        InlineRow{"CompressedText",
                  {{"top.wrl", "Inline { url \"sub/secret\" }\n"}, {"sub/secret", "API_KEY=0123abcd\n", true, true}},
                  "Sep[Sep]", kRefused},
        // The prototype expansion never sees the file either.
        InlineRow{"WithProtos",
                  {{"top.wrl", "Inline { url \"sub/secret\" }\n"},
                   {"sub/secret", "PROTO token=hunter2 [ ] { }\n", false, true}},
                  "Sep[Sep]", kRefused, hps_VRO_Inline | hps_VRO_Protos},
        // A refused file is passed over as a missing one is.
        InlineRow{"NextEntryRead",
                  {{"top.wrl", "Inline { url [ \"sub/secret\" \"sub/box.wrl\" ] }\n"},
                   {"sub/secret", "root:x:0:0\n", false, true},
                   kBox},
                  kBoxScene, ""},
        // A file that begins as VRML 2.0 is a VRML file: its syntax error is
        // reported as any file's, with the offending token.
        InlineRow{"VrmlFileSyntaxErrorQuotesItsToken",
                  {{"top.wrl", "Inline { url \"sub/env.wrl\" }\n"},
                   {"sub/env.wrl", "DB_PASSWORD=hunter2secret\n"}},
                  "Sep[Sep]", "SyntaxError@2:$D/sub/env.wrl: DB_PASSWORD=hunter2secret"}),
    rowName);

const File kMid{"sub/mid.wrl", "Transform { translation 0 1 0 children Inline { url \"box.wrl\" } }\n"};

INSTANTIATE_TEST_SUITE_P(
    UseCopies, InlineRows,
    testing::Values(
        InlineRow{"UseOfADefdInline",
                  {{"top.wrl", "DEF I Inline { url \"sub/box.wrl\" }\nTransform { translation 1 0 0 children USE I }\n"},
                   kBox},
                  "Sep[Sep#I[Box(1 1 1)] Sep t(1 0 0)[Sep#I[Box(1 1 1)]]]", ""},
        InlineRow{"UseOfATransformHoldingAnInline",
                  {{"top.wrl", "DEF T Transform { children [ Shape { geometry Sphere { } } "
                               "Inline { url \"sub/box.wrl\" } ] }\nUSE T\n"},
                   kBox},
                  "Sep[Sep#T[Sphere(1 1) Sep[Box(1 1 1)]] Sep#T[Sphere(1 1) Sep[Box(1 1 1)]]]", ""},
        // A copy of a copy copies the same content.
        InlineRow{"UseOfAGroupHoldingAUse",
                  {{"top.wrl", "DEF I Inline { url \"sub/box.wrl\" }\nDEF G Group { children USE I }\nUSE G\n"},
                   kBox},
                  "Sep[Sep#I[Box(1 1 1)] Sep#G[Sep#I[Box(1 1 1)]] Sep#G[Sep#I[Box(1 1 1)]]]", ""},
        // The inlined file's own Inlines come along in the copy.
        InlineRow{"UseOfAnInlineWhoseFileInlinesAnother",
                  {{"top.wrl", "DEF I Inline { url \"sub/mid.wrl\" }\nUSE I\n"}, kMid, kBox},
                  "Sep[Sep#I[Sep t(0 1 0)[Sep[Box(1 1 1)]]] Sep#I[Sep t(0 1 0)[Sep[Box(1 1 1)]]]]", ""},
        // An inlined file that USEs its own Inline.
        InlineRow{"UseOfAnInlineInsideAnInlinedFile",
                  {{"top.wrl", "Inline { url \"sub/uses.wrl\" }\n"},
                   {"sub/uses.wrl", "DEF J Inline { url \"box.wrl\" }\nUSE J\n"},
                   kBox},
                  "Sep[Sep[Sep#J[Box(1 1 1)] Sep#J[Box(1 1 1)]]]", ""},
        // No file, no content: the copy is as empty as its original, and
        // the one Inline that was not read has the one record.
        InlineRow{"UseOfAMissingFileIsEmptyWithOneRecord",
                  {{"top.wrl", "DEF I Inline { url \"gone.wrl\" }\nUSE I\nUSE I\n"}},
                  "Sep[Sep#I Sep#I Sep#I]", "NoFile@2:Inline: no readable local file in url \"gone.wrl\""},
        // The content the depth limit cut short is copied as it is.
        InlineRow{"UseOfAnInlineThatClosesACycle",
                  {{"top.wrl", "DEF I Inline { url \"sub/back.wrl\" }\nUSE I\n"},
                   {"sub/back.wrl", "Shape { geometry Sphere { } }\nInline { url \"../top.wrl\" }\n"}},
                  "Sep[Sep#I[Sphere(1 1) Sep] Sep#I[Sphere(1 1) Sep]]",
                  "NoFile@3:$D/sub/back.wrl: Inline: the file inlines itself through url \"../top.wrl\""}),
    rowName);

constexpr unsigned kInlineChoices = hps_VRO_Inline | hps_VRO_Choices;

INSTANTIATE_TEST_SUITE_P(
    Choices, InlineRows,
    testing::Values(
        // Not in the scene, so not read: no record of the missing file.
        InlineRow{"UnchosenInlineIsNotRead",
                  {{"top.wrl", "Switch { whichChoice 1 choice [ Inline { url \"gone.wrl\" } "
                               "Inline { url \"sub/box.wrl\" } ] }\n"},
                   kBox},
                  "Sep[Sep[Box(1 1 1)]]", "", kInlineChoices},
        InlineRow{"EveryInlineReadWithoutChoices",
                  {{"top.wrl", "Switch { whichChoice 1 choice [ Inline { url \"gone.wrl\" } "
                               "Inline { url \"sub/box.wrl\" } ] }\n"},
                   kBox},
                  "Sep[Sep Sep[Box(1 1 1)]]", "NoFile@2:Inline: no readable local file in url \"gone.wrl\""},
        // A USE of an unchosen Inline is in the scene: the first copy reads
        // the file, the second copies the first.
        InlineRow{"UseOfAnUnchosenInline",
                  {{"top.wrl", "Switch { choice [ DEF I Inline { url \"sub/box.wrl\" } ] }\n"
                               "Transform { children USE I }\nUSE I\n"},
                   kBox},
                  "Sep[Sep[Sep#I[Box(1 1 1)]] Sep#I[Box(1 1 1)]]", "", kInlineChoices},
        InlineRow{"UseOfAnUnchosenMissingInlineHasOneRecord",
                  {{"top.wrl", "Switch { choice [ DEF I Inline { url \"gone.wrl\" } ] }\nUSE I\nUSE I\n"}},
                  "Sep[Sep#I Sep#I]", "NoFile@3:Inline: no readable local file in url \"gone.wrl\"",
                  kInlineChoices},
        InlineRow{"SwitchInsideAnInlinedFile",
                  {{"top.wrl", "Inline { url \"sub/switch.wrl\" }\n"},
                   {"sub/switch.wrl", "Switch { choice [ Inline { url \"box.wrl\" } "
                                      "Shape { geometry Sphere { } } ] whichChoice 1 }\n"},
                   kBox},
                  "Sep[Sep[Sphere(1 1)]]", "", kInlineChoices}),
    rowName);

// The copies of an inlined scene cost what USE copies cost, against the
// limit of the file that holds the USE: beyond it the read ends as running
// out of memory does, as a USE there would have.
TEST(Inline, UseCopiesCountAgainstTheCopyLimit) {
    Directory dir;
    std::string boxes;
    for (int i = 0; i < 20; ++i) boxes += "Shape { geometry Box { } }\n";
    dir.write({"sub/boxes.wrl", boxes});
    dir.write({"top.wrl", "DEF I Inline { url \"sub/boxes.wrl\" }\nUSE I\n"});
    dir.write({"once.wrl", "DEF I Inline { url \"sub/boxes.wrl\" }\n"});
    // The USE copies the empty place (8); its content, 20 boxes (160).
    hpsvrml::setUseCopyLimit(8 + 160);
    const ReadResult fits = readPath(dir.path() + "top.wrl", hps_VRO_Inline);
    hpsvrml::setUseCopyLimit(8 + 160 - 1);
    const ReadResult over = readPath(dir.path() + "top.wrl", hps_VRO_Inline);
    const ReadResult once = readPath(dir.path() + "once.wrl", hps_VRO_Inline);
    hpsvrml::setUseCopyLimit(0);
    ASSERT_TRUE(fits.root) << fits.errors;
    EXPECT_EQ(fits.root->getNumChildren(), 2);
    EXPECT_EQ(fits.root->getChild(1)->getTypeId(), fits.root->getChild(0)->getTypeId());
    EXPECT_EQ(static_cast<const hpsSeparator*>(fits.root->getChild(1))->getNumChildren(), 20);
    EXPECT_EQ(over.summary, "null");
    EXPECT_NE(over.errors.find("SyntaxError@"), std::string::npos) << over.errors;
    EXPECT_NE(over.errors.find(":out of memory"), std::string::npos) << over.errors;
    // Without the USE the same file fits: the limit is the copies'.
    EXPECT_TRUE(once.root) << once.errors;
}

TEST(Inline, AbsoluteFileUrl) {
    Directory dir;
    dir.write(kBox);
    dir.write({"top.wrl", "Inline { url \"file://" + dir.path() + "sub/box.wrl\" }\n"});
    const ReadResult r = readPath(dir.path() + "top.wrl", hps_VRO_Inline);
    EXPECT_EQ(r.summary, kBoxScene);
    EXPECT_EQ(r.errors, "");
}

// Sixteen files deep are read; the seventeenth is refused, and named.
TEST(Inline, DepthLimit) {
    Directory dir;
    std::vector<File> files;
    for (int level = 0; level <= 17; ++level) {
        const std::string name = level == 0 ? "top.wrl" : "sub/l" + std::to_string(level) + ".wrl";
        const std::string next = (level == 0 ? "sub/l" : "l") + std::to_string(level + 1) + ".wrl";
        dir.write({name, "Inline { url \"" + next + "\" }\n"});
    }
    const ReadResult r = readPath(dir.path() + "top.wrl", hps_VRO_Inline);
    std::string nested = "Sep";
    for (int level = 0; level < 17; ++level) nested = "Sep[" + nested + "]";
    EXPECT_EQ(r.summary, nested);
    EXPECT_EQ(r.errors, dir.expand("NoFile@2:$D/sub/l16.wrl: Inline: more files deep than the limit of 16 "
                                   "through url \"l17.wrl\""));
}

TEST(Inline, DefaultReadReadsNoInline) {
    Directory dir;
    dir.write({"top.wrl", "DEF Kid Inline { url \"sub/box.wrl\" }\n"});
    dir.write(kBox);
    for (unsigned options : {0u, unsigned(hps_VRO_Polygons | hps_VRO_Grids)}) {
        const ReadResult r = readPath(dir.path() + "top.wrl", options);
        EXPECT_EQ(r.summary, "Sep") << options;
        EXPECT_EQ(r.errors, "") << options;
    }
}

// A FIFO is never opened (nothing can write to it, so an open would wait
// for ever) and a device never either: each is no file, and the read returns
// at once.  Run in a child that must end in time; then here, for the records.
TEST(Inline, FifoAndDevicesAreNoFilesAndNeverOpened) {
    Directory dir;
    dir.fifo("sub/pipe.wrl");
    dir.write({"top.wrl", "Inline { url \"sub/pipe.wrl\" }\nInline { url \"/dev/zero\" }\n"});
    const std::string top = dir.path() + "top.wrl";
    for (unsigned options : {unsigned(hps_VRO_Inline), unsigned(hps_VRO_Inline | hps_VRO_Protos)}) {
        ASSERT_TRUE(hpstest::returnsWithin(std::chrono::seconds(5), [&] { readPath(top, options); }))
            << "the read of an Inline naming a FIFO did not return";
        const std::size_t opens = hpsvrml::localFileOpens();
        const ReadResult r = readPath(top, options);
        EXPECT_EQ(hpsvrml::localFileOpens(), opens);
        EXPECT_EQ(r.summary, "Sep[Sep Sep]");
        EXPECT_EQ(r.errors, "NoFile@2:Inline: no readable local file in url \"sub/pipe.wrl\"; "
                            "NoFile@3:Inline: no readable local file in url \"/dev/zero\"");
    }
}

// A UTF-8 byte order mark may stand before the header; it is echoed to
// standard output as the file read itself echoes it.
TEST(Inline, ByteOrderMarkBeforeTheHeader) {
    Directory dir;
    dir.write({"top.wrl", "Inline { url \"sub/bom.wrl\" }\n"});
    dir.write({"sub/bom.wrl", "\xEF\xBB\xBF" + std::string(kHeader) + kBox.body, false, true});
    const ReadResult r = readPath(dir.path() + "top.wrl", hps_VRO_Inline);
    EXPECT_EQ(r.summary, kBoxScene);
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.out, "\xEF\xBB\xBF");
}

// hpsVRMLSetFileRoot for the test's scope; none again afterwards.
class FileRoot {
public:
    explicit FileRoot(const std::string& directory) : set_(hpsVRMLSetFileRoot(directory.c_str())) {}
    ~FileRoot() { hpsVRMLSetFileRoot(nullptr); }
    FileRoot(const FileRoot&) = delete;
    FileRoot& operator=(const FileRoot&) = delete;
    int set() const { return set_; }

private:
    int set_;
};

struct RootRow {
    const char* name;
    const char* urls; // the Inline's url field, "$D/" for the directory
    const char* summary;
    const char* errors;
};

class RootRows : public testing::TestWithParam<RootRow> {};

// The root is "sub"; top.wrl and other.wrl lie beside it, outside.  The
// file read itself is not confined.
TEST_P(RootRows, ConfinesTheInlinedFiles) {
    const RootRow& row = GetParam();
    Directory dir;
    dir.write(kBox);
    dir.write({"other.wrl", "Shape { geometry Sphere { } }\n"});
    dir.write({"sub/nest.wrl", "Inline { url \"../other.wrl\" }\n"});
    dir.link("sub/in.wrl", "box.wrl");
    dir.link("sub/out.wrl", "../other.wrl");
    dir.link("sub/up", "..");
    dir.write({"top.wrl", dir.expand(std::string("Inline { url ") + row.urls + " }\n")});
    const FileRoot root(dir.path() + "sub");
    ASSERT_EQ(root.set(), 1);
    const ReadResult r = readPath(dir.path() + "top.wrl", hps_VRO_Inline);
    EXPECT_EQ(r.summary, row.summary);
    EXPECT_EQ(r.errors, dir.expand(row.errors));
}

std::string rootRowName(const testing::TestParamInfo<RootRow>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Inline, RootRows,
    testing::Values(
        RootRow{"Inside", "\"sub/box.wrl\"", kBoxScene, ""},
        RootRow{"LinkToAFileInside", "\"sub/in.wrl\"", kBoxScene, ""},
        RootRow{"AbsoluteInside", "\"file://$D/sub/box.wrl\"", kBoxScene, ""},
        RootRow{"DotDotOut", "\"sub/../other.wrl\"", "Sep[Sep]",
                "NoFile@2:Inline: the file lies outside the file root, through url \"sub/../other.wrl\""},
        RootRow{"AbsoluteOut", "\"$D/other.wrl\"", "Sep[Sep]",
                "NoFile@2:Inline: the file lies outside the file root, through url \"$D/other.wrl\""},
        RootRow{"SystemFileOut", "\"/etc/passwd\"", "Sep[Sep]",
                "NoFile@2:Inline: the file lies outside the file root, through url \"/etc/passwd\""},
        RootRow{"LinkOut", "\"sub/out.wrl\"", "Sep[Sep]",
                "NoFile@2:Inline: the file lies outside the file root, through url \"sub/out.wrl\""},
        RootRow{"LinkedDirectoryOut", "\"sub/up/other.wrl\"", "Sep[Sep]",
                "NoFile@2:Inline: the file lies outside the file root, through url \"sub/up/other.wrl\""},
        RootRow{"OutsidePassedOverForTheNextEntry", "[ \"other.wrl\" \"sub/box.wrl\" ]", kBoxScene, ""},
        // An inlined file is confined as the first one is.
        RootRow{"NestedOut", "\"sub/nest.wrl\"", "Sep[Sep[Sep]]",
                "NoFile@2:$D/sub/nest.wrl: Inline: the file lies outside the file root, through url "
                "\"../other.wrl\""},
        RootRow{"MissingInsideIsNotFound", "\"sub/gone.wrl\"", "Sep[Sep]",
                "NoFile@2:Inline: no readable local file in url \"sub/gone.wrl\""}),
    rootRowName);

// A root named through a link is the tree the link leads to; a root that is
// no directory holds nothing, so nothing is inlined; null confines nothing.
TEST(Inline, FileRootItself) {
    Directory dir;
    dir.write(kBox);
    dir.write({"top.wrl", "Inline { url \"sub/box.wrl\" }\n"});
    dir.link("rootlink", "sub");
    const std::string top = dir.path() + "top.wrl";
    const std::string outside = "NoFile@2:Inline: the file lies outside the file root, through url \"sub/box.wrl\"";
    {
        const FileRoot root(dir.path() + "rootlink");
        EXPECT_EQ(root.set(), 1);
        EXPECT_EQ(readPath(top, hps_VRO_Inline).summary, kBoxScene);
    }
    for (const std::string& notADirectory : {dir.path() + "gone", dir.path() + "top.wrl"}) {
        const FileRoot root(notADirectory);
        EXPECT_EQ(root.set(), 0) << notADirectory;
        const ReadResult r = readPath(top, hps_VRO_Inline);
        EXPECT_EQ(r.summary, "Sep[Sep]") << notADirectory;
        EXPECT_EQ(r.errors, outside) << notADirectory;
    }
    EXPECT_EQ(hpsVRMLSetFileRoot(nullptr), 1);
    EXPECT_EQ(readPath(top, hps_VRO_Inline).summary, kBoxScene);
}

} // namespace
