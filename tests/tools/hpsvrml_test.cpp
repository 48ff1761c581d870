// Tests of the hpsvrml program, run as a child process the way people run
// it: exit statuses and what goes to standard output and standard error,
// show's tree against the scene the library builds, convert's round trip,
// check over several files, and render's picture (well-formed SVG, one
// polygon per face of the scene, framed inside the picture).
//
// Expected values come from reading the same files in this process through
// the public API, so a test fails when the program and the scene disagree;
// a few rows also pin counts that follow from the example files themselves.
#include <gtest/gtest.h>

#include <hpsVRML.h>

#include "ProgramTest.h"
#include "XmlCheck.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include <sys/stat.h>
#include <zlib.h>

namespace {

using hpstest::contains;
using hpstest::kData;
using hpstest::kExamples;
using hpstest::kExe;
using hpstest::lines;
using hpstest::runProgram;
using hpstest::RunResult;
using hpstest::TempDir;

// Several tests run over this whole list: show's tree, convert's round trip, check and render. The
// part of each name before its first dot becomes a test name, so it must be unique and keep to
// letters, digits and underscores.
const std::vector<std::string> kExampleFiles = {"table.wrl",     "primitives.wrl", "faceset.wrl",
                                                "def_use.wrl",   "collision.wrl",  "skipped.wrl"};

// Counts matches that do not overlap, because each search resumes behind the previous match: "aa"
// is found once in "aaa". The part must not be empty, since the search would then stay at the same
// place for ever.
std::size_t countOf(const std::string& s, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + part.size())) ++n;
    return n;
}

// show's output without its one line that differs between runs.
std::string withoutReadTime(const std::string& s) {
    // A match for rfind at position 0 can only be a prefix, so a line that mentions the read time
    // further in is kept. Compare two outputs only when both have gone through here, since each
    // line is put back with its own newline.
    std::string out;
    for (const std::string& l : lines(s))
        if (l.rfind("  read time", 0) != 0) out += l + "\n";
    return out;
}

// Lines whose first word, after their indentation, is `word`.
int linesOf(const std::vector<std::string>& ls, const std::string& word) {
    int n = 0;
    for (const std::string& l : ls) {
        // Blank lines have no first word and are skipped. For a line shorter than the word,
        // compare stops at the line's end and reports a difference.
        std::size_t at = l.find_first_not_of(' ');
        if (at == std::string::npos || l.compare(at, word.size(), word) != 0) continue;
        // The word must end at a space or at the line's end, so that a class name which merely
        // begins with `word` is not counted.
        if (at + word.size() == l.size() || l[at + word.size()] == ' ') ++n;
    }
    return n;
}

// ---------------------------------------------------------------------------
// The scene as the library builds it, read in this process.

struct SceneOwner {
    // Null when the read gave no scene, so callers test it before they use it. The rest of the
    // object stays usable either way.
    std::unique_ptr<hpsSeparator> root;
    explicit SceneOwner(const std::string& path) : root(hpsReadVRMLFile(path.c_str())) {}
    ~SceneOwner() {
        // The tree is deleted before the reader is called again. A member is otherwise destroyed
        // only after the destructor's body, and the tree would still be alive during the call with
        // the null path.
        root.reset();
        hpsReadVRMLFile(nullptr);
    }
};

// Visits the tree parent first and children in order, and hands f each node with its depth and its
// world matrix, the node's own transform included. In table.wrl a Leg at 0.72 0.355 0.37 under a
// separator moved by -1.44 0 -0.74 ends up at -0.72 0.355 -0.37.
void forEachNode(const hpsNode* node, int depth, const hpsTransformMatrix& parent,
                 const std::function<void(const hpsNode&, int, const hpsTransformMatrix&)>& f) {
    // A copy for this node alone: siblings all start from the same parent matrix, whatever the
    // node before them did.
    hpsTransformMatrix world = parent;
    // The order of the product matters, as matrix products do not commute: the parent's matrix
    // stands on the left and the node's own on the right. A node that is no hpsTransform hands its
    // parent's matrix on unchanged.
    if (auto* t = dynamic_cast<const hpsTransform*>(node)) world = parent * t->getTransformMatrix();
    f(*node, depth, world);
    if (auto* sep = dynamic_cast<const hpsSeparator*>(node))
        for (int i = 0; i < sep->getNumChildren(); ++i) forEachNode(sep->getChild(i), depth + 1, world, f);
}

struct Facts {
    // Tells a file that could not be read from a scene with nothing to count, since both leave the
    // numbers at their initial values.
    bool read = false;
    // nodes takes in every node visited, the root and the separators too. The other counts are by
    // class.
    int nodes = 0, separators = 0, cubes = 0, spheres = 0, cones = 0, cylinders = 0, meshes = 0;
    // Summed over all meshes, and long because polygons() adds the primitives' faces to it. A
    // scene of one cone and a mesh of two triangles makes 17 + 2 = 19 polygons.
    long triangles = 0;
    std::string rootName;
    // One polygon per mesh triangle and the documented faces per primitive.
    long polygons() const { return triangles + 6L * cubes + 128L * spheres + 17L * cones + 18L * cylinders; }
};

// Reads the file through the library and reduces the scene to counts, which stay valid after the
// scene is gone. The tests hold the program's output against them.
Facts factsOf(const std::string& path) {
    SceneOwner scene(path);
    Facts f;
    if (!scene.root) return f;
    f.read = true;
    // Copied into a string of its own, because the scene that owns the name is destroyed when this
    // function returns.
    f.rootName = scene.root->getName().c_str();
    // Counting needs neither depth nor matrix, so both go unnamed. The class tests are independent
    // ifs and not a chain, so that a node counts for every class it belongs to.
    forEachNode(scene.root.get(), 0, hpsTransformMatrix(), [&f](const hpsNode& n, int, const hpsTransformMatrix&) {
        ++f.nodes;
        if (dynamic_cast<const hpsSeparator*>(&n)) ++f.separators;
        if (dynamic_cast<const hpsCube*>(&n)) ++f.cubes;
        if (dynamic_cast<const hpsSphere*>(&n)) ++f.spheres;
        if (dynamic_cast<const hpsCone*>(&n)) ++f.cones;
        if (dynamic_cast<const hpsCylinder*>(&n)) ++f.cylinders;
        if (auto* m = dynamic_cast<const hpsTriPolyMeshHaptic*>(&n)) {
            ++f.meshes;
            // Triangles are counted per mesh visited, so a shape that stands in the tree several
            // times adds its triangles each time, as it also would be listed by show.
            f.triangles += m->getMesh()->getNumTriPolys();
        }
    });
    return f;
}

// ---------------------------------------------------------------------------
// Exit statuses and where the words go.  In args, "@ex/" stands for the
// examples directory, "@data/" for this suite's fixtures and "@tmp/" for a
// fresh temporary directory.

struct StatusRow {
    // Becomes the test's name, and so must be unique and made of letters, digits and underscores.
    // It also has an effect: a name that contains "Check" lifts the demand that standard error
    // names the program.
    const char* name;
    std::vector<std::string> args;
    // In the table, 0 is success, 1 a file that could not be read or written, and 2 a command line
    // that was refused.
    int status;
    const char* outHas; // "" for no requirement
    // Follows the same rule as outHas: an empty string asks for nothing, it does not ask for an
    // empty stream.
    const char* errHas;
    // True demands that standard output be exactly empty; false demands nothing of it.
    bool outEmpty;
};

// GoogleTest prints a parameter with its operator<< if it has one. Without this, a failing row
// would be shown as a dump of its bytes.
std::ostream& operator<<(std::ostream& os, const StatusRow& r) { return os << r.name; }

// Replaces a marker only at the very start of an argument, so one behind an option's "=" would go
// to the program as it stands. "@ex/" alone becomes the examples directory itself, which
// ShowDirectory uses.
std::vector<std::string> expand(const std::vector<std::string>& args, const TempDir& tmp) {
    std::vector<std::string> out;
    for (std::string a : args) {
        // The marker's slash is cut off with the marker, so each replacement has to end in one:
        // the temporary path gets it here, and the two constants have to bring their own.
        for (auto [from, to] : {std::pair<std::string, std::string>{"@ex/", kExamples},
                                {"@data/", kData}, {"@tmp/", tmp.path() + "/"}})
            if (a.compare(0, from.size(), from) == 0) a = to + a.substr(from.size());
        out.push_back(a);
    }
    return out;
}

// Holds no state. GoogleTest makes a new fixture for each row, so rows cannot affect one another
// and may run alone or in any order.
class ExitStatus : public ::testing::TestWithParam<StatusRow> {};

TEST_P(ExitStatus, StatusAndStreams) {
    const StatusRow& row = GetParam();
    // Must live until the program has ended, because the expanded arguments name paths inside it.
    // A fresh directory per row also makes sure that the files the "missing" rows name do not
    // exist.
    TempDir tmp;
    RunResult r = runProgram(expand(row.args, tmp));
    EXPECT_EQ(r.status, row.status) << "stdout:\n" << r.out << "\nstderr:\n" << r.err;
    // Looks at the first character only: an empty string has the terminating zero there, which
    // skips the test.
    if (*row.outHas) {
        EXPECT_TRUE(contains(r.out, row.outHas)) << r.out;
    }
    if (*row.errHas) {
        EXPECT_TRUE(contains(r.err, row.errHas)) << r.err;
    }
    if (row.outEmpty) {
        EXPECT_EQ(r.out, "");
    }
    // Bad usage says where help is.
    if (row.status == 2) {
        // Applies to every row with status 2, on top of the row's own errHas, so a new usage error
        // needs no field for it.
        EXPECT_TRUE(contains(r.err, "Try 'hpsvrml --help'.\n")) << r.err;
    }
    // Messages name the program.
    if (row.status != 0 && !contains(row.name, "Check")) {
        // check treats a file it cannot read as a result and puts the message on standard output:
        // CheckMissing finds "gone.wrl: No such file or directory" there. Its rows are therefore
        // left out by name, while the other failing commands must report under the program's name.
        EXPECT_TRUE(contains(r.err, "hpsvrml: ")) << r.err;
    }
}

// A row with an unwritable directory fails when the output is opened. On Linux /dev/full can be
// opened but refuses the data with "no space left", so the two FullDevice rows reach the later
// failure, when the output is written out. Failing check rows have false at the end, because their
// result lines belong on standard output.
const StatusRow kStatusRows[] = {
    {"NoArguments", {}, 2, "", "no command given", true},
    {"Help", {"--help"}, 0, "usage: hpsvrml", "", false},
    {"HelpAsCommand", {"help"}, 0, "render FILE OUT", "", false},
    {"HelpAfterCommand", {"show", "--help"}, 0, "usage: hpsvrml", "", false},
    {"Version", {"--version"}, 0, "hpsvrml 4.0.0", "", false},
    {"UnknownCommand", {"frobnicate", "x.wrl"}, 2, "", "unknown command 'frobnicate'", true},
    {"UnknownOption", {"show", "--colour", "@ex/table.wrl"}, 2, "", "unknown option '--colour'", true},
    {"ShowNeedsAFile", {"show"}, 2, "", "usage: hpsvrml show FILE", true},
    {"ShowTakesOneFile", {"show", "@ex/table.wrl", "@ex/table.wrl"}, 2, "", "usage: hpsvrml show FILE", true},
    {"ConvertNeedsTwo", {"convert", "@ex/table.wrl"}, 2, "", "usage: hpsvrml convert IN OUT", true},
    {"CheckNeedsFiles", {"check"}, 2, "", "usage: hpsvrml check FILE...", true},
    {"RenderNeedsOutput", {"render", "@ex/table.wrl"}, 2, "", "usage: hpsvrml render", true},
    {"ErrorsOnlyForCheck", {"show", "--errors", "@tmp/r.txt", "@ex/table.wrl"}, 2, "", "check only", true},
    {"ErrorsNeedsAName", {"check", "@ex/table.wrl", "--errors"}, 2, "", "--errors needs a file name", true},
    {"WidthNotANumber", {"render", "--width", "wide", "@ex/table.wrl", "@tmp/p.svg"}, 2, "", "--width needs", true},
    {"HeightTooSmall", {"render", "--height=3", "@ex/table.wrl", "@tmp/p.svg"}, 2, "", "--height needs", true},
    {"SizeOnlyForRender", {"show", "--width", "100", "@ex/table.wrl"}, 2, "", "render only", true},
    {"OptionBeforeCommand", {"--errors", "@tmp/r.txt", "check", "@ex/table.wrl"}, 0, "table.wrl: ok\n", "", false},
    {"ErrorsEmptyValue", {"check", "--errors=", "@ex/table.wrl"}, 2, "", "--errors needs a file name", true},
    {"MeshOnlyForCheck", {"show", "--mesh", "@ex/table.wrl"}, 2, "", "--mesh applies to check only", true},
    {"JobsNotANumber", {"check", "-j", "0", "@ex/table.wrl"}, 2, "", "-j needs a number of workers", true},
    {"JsonNotForConvert", {"convert", "--json", "@ex/table.wrl", "@tmp/o.wrl"}, 2, "", "applies to show, check only", true},
    {"ShowGood", {"show", "@ex/primitives.wrl"}, 0, "hpsCone  bottomRadius 0.6 height 1.4", "", false},
    {"ShowGoodQuiet", {"-q", "show", "@ex/table.wrl"}, 0, "summary", "", false},
    {"ShowMissing", {"show", "@tmp/nothing-here.wrl"}, 1, "", "nothing-here.wrl: No such file or directory", true},
    {"ShowDirectory", {"show", "@ex/"}, 1, "", "is a directory", true},
    {"ShowSyntaxError", {"show", "@data/syntax_error.wrl"}, 1, "", "syntax error on line 5 at \"colour\"", true},
    {"ShowHeaderOnly", {"show", "@data/header_only.wrl"}, 0, "nodes      1  (1 hpsSeparator)", "", false},
    {"ConvertMissing", {"convert", "@tmp/none.wrl", "@tmp/out.wrl"}, 1, "", "No such file or directory", true},
    {"ConvertSyntaxError", {"convert", "@data/syntax_error.wrl", "@tmp/out.wrl"}, 1, "", "syntax error", true},
    {"ConvertUnwritable", {"convert", "@ex/table.wrl", "@tmp/no/such/dir/out.wrl"}, 1, "", "could not be written", true},
    {"ConvertToFullDevice", {"convert", "@ex/table.wrl", "/dev/full"}, 1, "", "could not be written", true},
    {"CheckGood", {"check", "@ex/table.wrl"}, 0, "table.wrl: ok\n", "", false},
    {"CheckMissing", {"check", "@tmp/gone.wrl"}, 1, "gone.wrl: No such file or directory", "", false},
    {"CheckSyntaxError", {"check", "@data/syntax_error.wrl"}, 1, "syntax error on line 5", "", false},
    {"RenderMissing", {"render", "@tmp/none.wrl", "@tmp/p.svg"}, 1, "", "No such file or directory", true},
    {"RenderUnwritable", {"render", "@ex/table.wrl", "@tmp/no/dir/p.svg"}, 1, "", "No such file or directory", true},
    {"RenderToFullDevice", {"render", "@ex/table.wrl", "/dev/full"}, 1, "", "could not be written", true},
    {"OperandAfterDoubleDash", {"show", "--", "@data/syntax_error.wrl"}, 1, "", "syntax error", true},
    {"RootNeedsADirectory", {"--root", "@tmp/none", "show", "@ex/table.wrl"}, 2, "", "--root needs a directory", true},
    {"RootOfAFile", {"show", "--root", "@ex/table.wrl", "@ex/table.wrl"}, 2, "", "--root needs a directory", true},
    {"RootEmptyValue", {"show", "--root=", "@ex/table.wrl"}, 2, "", "--root needs a directory", true},
    {"RootGood", {"show", "--root", "@ex/", "-x", "@ex/table.wrl"}, 0, "summary", "", false},
};

// Names each test after its row instead of its index, so one row can be run with a filter such as
// Program/ExitStatus.StatusAndStreams/ShowMissing, and inserting a row renames no other.
INSTANTIATE_TEST_SUITE_P(Program, ExitStatus, ::testing::ValuesIn(kStatusRows),
                         [](const ::testing::TestParamInfo<StatusRow>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// show

TEST(Show, TreeHasOneLinePerNodeAndMatchesTheScene) {
    // All examples run in one test, so the trace names the file in each failure. A failed ASSERT
    // leaves the whole test, and the files after it are then not looked at.
    for (const std::string& name : kExampleFiles) {
        SCOPED_TRACE(name);
        Facts f = factsOf(kExamples + name);
        ASSERT_TRUE(f.read);
        RunResult r = runProgram({"show", kExamples + name});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> out = lines(r.out);
        // Found as a whole line. The tree is everything before it, which is what lets the number
        // of lines stand for the number of nodes.
        auto summary = std::find(out.begin(), out.end(), "summary");
        ASSERT_NE(summary, out.end()) << r.out;
        const long treeLines = summary - out.begin();
        EXPECT_EQ(treeLines, f.nodes);
        // rfind with position 0 gives 0 when the line starts with the text and npos otherwise, so
        // this is a test of the prefix; a name may follow on the same line.
        EXPECT_EQ(out.front().rfind("hpsSeparator (root)", 0), 0u) << out.front();
        // Counted over all of the output, summary included. A summary line such as "nodes      1
        // (1 hpsSeparator)" does no harm, as the class is not its first word.
        EXPECT_EQ(linesOf(out, "hpsSphere"), f.spheres);
        EXPECT_EQ(linesOf(out, "hpsCube"), f.cubes);
        EXPECT_EQ(linesOf(out, "hpsCylinder"), f.cylinders);
        EXPECT_EQ(linesOf(out, "hpsCone"), f.cones);
        EXPECT_EQ(linesOf(out, "hpsTriPolyMeshHaptic"), f.meshes);
        EXPECT_EQ(linesOf(out, "hpsSeparator"), f.separators);
        // The newline in front and the bracket behind pin the number on both sides, so that 1 node
        // cannot pass for 12. The triangle line below must end right after its number, since a
        // default read describes no origins.
        EXPECT_TRUE(contains(r.out, "\n  nodes      " + std::to_string(f.nodes) + "  (")) << r.out;
        EXPECT_TRUE(contains(r.out, "\n  triangles  " + std::to_string(f.triangles) + "\n")) << r.out;
        if (!f.rootName.empty()) {
            EXPECT_TRUE(contains(out.front(), "name " + f.rootName)) << out.front();
        }
    }
}

TEST(Show, NestingDefNamesTransformsAndDimensions) {
    RunResult r = runProgram({"show", kExamples + "table.wrl"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "Table with toys")) << r.out;
    // The leg and its three copies, each a separator holding its cylinder,
    // the copies one level down under the Transforms that move them.
    EXPECT_EQ(countOf(r.out, "hpsSeparator  DEF Leg  translation 0.72 0.355 0.37\n"), 4u) << r.out;
    // The leading newline fixes the indentation: two spaces here match only the leg itself and
    // four spaces below only its copies. Together they make up the 1 + 3 = 4 lines counted above,
    // and the cylinder on the next line shows that each has its own child.
    EXPECT_EQ(countOf(r.out, "\n  hpsSeparator  DEF Leg  translation 0.72 0.355 0.37\n"
                             "    hpsCylinder  radius 0.035 height 0.71\n"),
              1u);
    EXPECT_EQ(countOf(r.out, "\n    hpsSeparator  DEF Leg  translation 0.72 0.355 0.37\n"
                             "      hpsCylinder  radius 0.035 height 0.71\n"),
              3u);
    // One of the moved copies: the Transform's line must be followed at once by the leg, two
    // spaces further in.
    EXPECT_TRUE(contains(r.out, "\n  hpsSeparator  translation -1.44 0 -0.74\n    hpsSeparator  DEF Leg")) << r.out;
    EXPECT_TRUE(contains(r.out, "hpsSeparator  DEF Cone  translation 0.45 0.92 -0.2  rotation 0 1 0 0.5\n"
                                "    hpsCone  bottomRadius 0.08 height 0.3\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "DEF Pyramid  translation 0.1 0.77 0.2  scale 0.12\n"
                                "    hpsTriPolyMeshHaptic  vertices 5 triangles 6 normals 6 per face"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "hpsCube  size 1.6 0.06 0.9")) << r.out;
    EXPECT_TRUE(contains(r.out, "\n  records    0\n")) << r.out;
    // With no records the summary says 0 and the report's heading is left out too.
    EXPECT_FALSE(contains(r.out, "HAPTOS VRML2 Parser Errors:"));
}

TEST(Show, RecordsAsTheErrorReportWritesThem) {
    // The example's non-uniform scale is reported; the program prints the
    // records in the same lines as hpsVRMLWriteErrorsToFile.
    TempDir tmp;
    // Declared outside the block so that the text outlives the scene: the library's part is
    // finished and torn down before the program runs.
    std::string expected;
    {
        SceneOwner scene(kExamples + "primitives.wrl");
        ASSERT_TRUE(scene.root);
        // The record functions take no scene, so they are called while the scene still lives. Its
        // destructor calls the reader once more, after which the records need not be those of this
        // file.
        ASSERT_GE(hpsVRMLGetNumErrors(), 1);
        ASSERT_EQ(hpsVRMLWriteErrorsToFile(tmp.file("report.txt").c_str()), 1);
        expected = hpstest::readFile(tmp.file("report.txt"));
    }
    ASSERT_TRUE(contains(expected, "hps_VET_NonUniformScaleOnNonLeaf:")) << expected;
    RunResult r = runProgram({"show", kExamples + "primitives.wrl"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Has to stop the test, as the difference of sizes below is unsigned: with a shorter output it
    // would wrap to a huge position and substr would throw.
    ASSERT_GE(r.out.size(), expected.size());
    // The report must be the very end of the output, byte for byte, with nothing printed after it.
    EXPECT_EQ(r.out.substr(r.out.size() - expected.size()), expected) << r.out;
    // The first line of the report is its heading, so the records are one fewer than its lines: a
    // report of three lines means 2 records.
    EXPECT_TRUE(contains(r.out, "\n  records    " + std::to_string(lines(expected).size() - 1) + "\n"));
}

TEST(Show, LibraryConsoleLinesStayOffStandardOutput) {
    const std::string noisy = kData + "noisy.wrl";
    RunResult r = runProgram({"show", noisy});
    ASSERT_EQ(r.status, 0) << r.err;
    // Results only on standard output: the tree, the summary, the records.
    EXPECT_EQ(r.out.rfind("hpsSeparator (root)\n", 0), 0u) << r.out;
    // These three texts are what the library prints during the read. Each is looked for again on
    // standard error below, so a program that simply dropped them would fail as well.
    EXPECT_FALSE(contains(r.out, "ERROR:")) << r.out;
    EXPECT_FALSE(contains(r.out, "WARNING:")) << r.out;
    // A single byte above the ASCII range, which on its own is not valid UTF-8.
    EXPECT_FALSE(contains(r.out, "\xe9")) << r.out;
    EXPECT_TRUE(contains(r.out, "hps_VET_ScaleOrientationNotSupported: on line 7\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "hpsTriPolyMeshHaptic  vertices 4 triangles 1 normals none")) << r.out;
    // The library's lines are not lost: they go to standard error.
    EXPECT_TRUE(contains(r.err, "ERROR: cannot set scale orientation in transform.")) << r.err;
    EXPECT_TRUE(contains(r.err, "WARNING: Ignored 1/2 non-triangle faces in IndexedFaceSet.")) << r.err;
    EXPECT_TRUE(contains(r.err, "\xe9\xe9\xe9")) << r.err;

    // The quiet run must empty standard error and change nothing else: the results are compared in
    // full, less the read time.
    RunResult quiet = runProgram({"--quiet", "show", noisy});
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(withoutReadTime(quiet.out), withoutReadTime(r.out));
}

TEST(Show, ReadsGzipCompressedFilesLikePlainOnes) {
    // Compressed data is found by its content, whatever the file's name.
    TempDir tmp;
    const std::string plain = kExamples + "table.wrl";
    const std::string text = hpstest::readFile(plain);
    // The second name gives no sign of compression, so a reader that went by the extension would
    // fail on it.
    for (const std::string name : {"table.wrl.gz", "table.wrl"}) {
        SCOPED_TRACE(name);
        // Writes in binary at compression level 9.
        gzFile gz = gzopen(tmp.file(name).c_str(), "wb9");
        ASSERT_NE(gz, nullptr);
        // gzwrite returns the number of uncompressed bytes it took, and 0 on an error, so the
        // text's own size is the value to expect.
        ASSERT_EQ(gzwrite(gz, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
        // Closing writes out what zlib still holds and the end of the stream. The file is complete
        // only after this, so it has to come before the program runs.
        ASSERT_EQ(gzclose(gz), Z_OK);
        // Makes sure the file really differs from the plain text; otherwise the test would pass
        // without any decompression.
        ASSERT_NE(hpstest::readFile(tmp.file(name)), text);

        RunResult a = runProgram({"show", plain}), b = runProgram({"show", tmp.file(name)});
        ASSERT_EQ(b.status, 0) << b.err;
        // The two runs are given different paths, so equal outputs also mean that show does not
        // print the path.
        EXPECT_EQ(withoutReadTime(b.out), withoutReadTime(a.out));
        RunResult c = runProgram({"check", tmp.file(name)});
        EXPECT_EQ(c.out, tmp.file(name) + ": ok\n1 file: 1 ok, 0 failed, 0 records\n");
    }
}

// ---------------------------------------------------------------------------
// convert: what is written reads back as the same scene.

struct NodeSig {
    // "node" stands for a node of none of the classes that signature() looks for, so it still
    // takes part in the comparison of order and depth.
    std::string kind;
    int depth;
    std::vector<double> numbers; // dimensions, world matrix, triangle corners
};

// Flattens the scene into a list, parents before children. Order and depth together fix the shape
// of the tree, so two lists that agree entry by entry describe the same nesting.
std::vector<NodeSig> signature(const std::string& path) {
    SceneOwner scene(path);
    std::vector<NodeSig> sig;
    // A failed read gives an empty list, which a readable file cannot give, as it has at least its
    // root.
    if (!scene.root) return sig;
    forEachNode(scene.root.get(), 0, hpsTransformMatrix(), [&sig](const hpsNode& n, int depth, const hpsTransformMatrix& w) {
        NodeSig s{"node", depth, {}};
        if (dynamic_cast<const hpsSeparator*>(&n)) s.kind = "separator";
        // Each match replaces the whole entry, numbers included, so these lines must come before
        // the matrix is appended. A sphere ends with 1 + 12 = 13 numbers, a cylinder with 14 and a
        // cube with 15.
        if (auto* c = dynamic_cast<const hpsCube*>(&n)) s = {"cube", depth, {c->getWidth(), c->getHeight(), c->getLength()}};
        if (auto* c = dynamic_cast<const hpsSphere*>(&n)) s = {"sphere", depth, {c->radius}};
        if (auto* c = dynamic_cast<const hpsCone*>(&n)) s = {"cone", depth, {c->radius, c->height}};
        if (auto* c = dynamic_cast<const hpsCylinder*>(&n)) s = {"cylinder", depth, {c->radius, c->height}};
        // Three rows of four: the rotation and scale part with the translation. The fourth row is
        // not compared.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) s.numbers.push_back(w.m[i][j]);
        // Only the kind is set here, because replacing the entry as above would throw away the
        // matrix already stored.
        if (auto* m = dynamic_cast<const hpsTriPolyMeshHaptic*>(&n)) {
            s.kind = "mesh";
            const hpsTriPolyMesh* mesh = m->getMesh();
            for (int t = 0; t < mesh->getNumTriPolys(); ++t)
                for (int k = 0; k < 3; ++k) {
                    // Corners are compared in world coordinates and in order. Each triangle adds 9
                    // numbers, so a mesh of 6 triangles has 12 + 54 = 66.
                    hpsPoint p = w.transformPoint(*mesh->getTriPoly(t)->getVertex(k));
                    s.numbers.insert(s.numbers.end(), {p.x, p.y, p.z});
                }
        }
        sig.push_back(s);
    });
    return sig;
}

class ConvertRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(ConvertRoundTrip, WrittenFileReadsBackAsTheSameScene) {
    TempDir tmp;
    const std::string in = kExamples + GetParam(), out = tmp.file("copy.wrl");
    RunResult r = runProgram({"convert", in, out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    std::vector<NodeSig> a = signature(in), b = signature(out);
    // Two failed reads would give two empty lists and compare as equal; this rules that out.
    ASSERT_FALSE(a.empty());
    // Sizes are asserted before the loops, here for the nodes and below for the numbers, since
    // both lists are then indexed with one counter.
    ASSERT_EQ(a.size(), b.size()) << hpstest::readFile(out);
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE("node " + std::to_string(i) + " (" + a[i].kind + ")");
        EXPECT_EQ(a[i].kind, b[i].kind);
        EXPECT_EQ(a[i].depth, b[i].depth);
        ASSERT_EQ(a[i].numbers.size(), b[i].numbers.size());
        // The numbers have been written as text and read again, so they are compared with an
        // absolute tolerance instead of for equality.
        for (std::size_t k = 0; k < a[i].numbers.size(); ++k)
            EXPECT_NEAR(a[i].numbers[k], b[i].numbers[k], 1e-4) << "number " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, ConvertRoundTrip, ::testing::ValuesIn(kExampleFiles),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                             return i.param.substr(0, i.param.find('.'));
                         });

// convert has no results to print, so the records of its read go to standard error, each after the
// name of the input file, and the exit status stays 0.
TEST(Convert, ReportsTheReadsRecordsOnStandardError) {
    TempDir tmp;
    RunResult r = runProgram({"convert", kExamples + "primitives.wrl", tmp.file("copy.wrl")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(r.err, "primitives.wrl: hps_VET_NonUniformScaleOnNonLeaf: on line")) << r.err;
}

// The read flags: each reaches the read, -x turns on all of them, and
// convert -x writes plain triangle meshes that a default read reads back.
int trianglesOf(hpsSeparator* root) {
    int n = 0;
    // An explicit stack in place of recursion. Children come off in reverse order, which makes no
    // difference to a sum. A null root gives 0, because a dynamic_cast of null is null.
    std::vector<hpsNode*> stack{root};
    while (!stack.empty()) {
        hpsNode* node = stack.back();
        stack.pop_back();
        if (auto* m = dynamic_cast<hpsTriPolyMeshHaptic*>(node)) n += m->getMesh()->getNumTriPolys();
        if (auto* sep = dynamic_cast<hpsSeparator*>(node))
            for (int i = 0; i < sep->getNumChildren(); ++i) stack.push_back(sep->getChild(i));
    }
    return n;
}

// -x must stay safe for any file: it leaves the read's budget as it is,
// and --large-budget raises it.  A 1 MB string default copied into each of
// 90 instances is past 64 MiB + 16 x 1 MB of prototype text.
TEST(Show, LargeBudgetIsNoPartOfTheExtendedFlags) {
    TempDir tmp;
    const std::string in = tmp.file("notes.wrl");
    {
        // The block closes the file, so that all of its text is on disk before the program opens
        // it. The other tests that write their input here do the same.
        std::ofstream f(in);
        f << "#VRML V2.0 utf8\nPROTO Note [ field MFString text \"" << std::string(1 << 20, 'x')
          << "\" ] { WorldInfo { info IS text } }\n";
        // The 90 instances hold 90 MB of text against a limit of 64 + 16 = 80, so the count cannot
        // be cut to 80 or below without losing the failure the test expects.
        for (int i = 0; i < 90; ++i) f << "Note { }\n";
    }
    // The same file and flags run twice; only --large-budget differs, so it alone accounts for the
    // second run's success.
    const RunResult bounded = runProgram({"-q", "-x", "show", in});
    EXPECT_EQ(bounded.status, 1);
    EXPECT_TRUE(contains(bounded.err, "PROTO Note: past the read's budget of")) << bounded.err;
    const RunResult raised = runProgram({"-q", "-x", "--large-budget", "show", in});
    EXPECT_EQ(raised.status, 0) << raised.out << raised.err;
}

TEST(Convert, ExtendedFlagsReachTheReadAndWritePlainMeshes) {
    TempDir tmp;
    const std::string in = tmp.file("quads.wrl"), out = tmp.file("plain.wrl");
    {
        std::ofstream f(in);
        f << "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, "
             "0 1 0 ] } coordIndex [ 0 1 2 3 ] } }\nShape { geometry ElevationGrid { xDimension 3 zDimension 3 "
             "height [ 0 1 0 1 2 1 0 1 0 ] } }\n";
    }
    // The one quad makes 2 triangles. The grid has 3 x 3 heights and so 2 x 2 cells of 2 triangles
    // each, 8 in all. By default neither shape yields a triangle, each flag adds its own share,
    // and both spellings of the extended read add up to 10.
    const std::vector<std::pair<std::vector<std::string>, const char*>> rows = {
        {{}, "triangles  0"}, {{"--polygons"}, "triangles  2"}, {{"--grids"}, "triangles  8"},
        {{"-x"}, "triangles  10"}, {{"--extended"}, "triangles  10"}};
    for (const auto& row : rows) {
        std::vector<std::string> args = {"-q"};
        args.insert(args.end(), row.first.begin(), row.first.end());
        args.insert(args.end(), {"show", in});
        const RunResult r = runProgram(args);
        EXPECT_EQ(r.status, 0) << r.err;
        // A part of the line is enough here, because an extended read may add the triangles'
        // origins after the number.
        EXPECT_TRUE(contains(r.out, row.second)) << (row.first.empty() ? "default" : row.first[0]) << r.out;
    }
    const RunResult r = runProgram({"-x", "convert", in, out});
    ASSERT_EQ(r.status, 0) << r.err;
    // Reads with the defaults, which gave 0 triangles for the input file. Finding 10 now shows
    // that convert wrote the quad and the grid out as triangle faces.
    std::unique_ptr<hpsSeparator> back(hpsReadVRMLFile(out.c_str()));
    ASSERT_TRUE(back);
    EXPECT_EQ(hpsVRMLGetNumErrors(), 0);
    EXPECT_EQ(trianglesOf(back.get()), 10);
}

// A default show that drops quads ends with check's hint, once; a read with
// --polygons, a file without such faces and -q print none.
TEST(Show, DroppedFacesHintAtPolygons) {
    const std::string origins = kData + "origins.wrl";
    // The 2 faces are the quad and the pentagon of the main file's face set. The quad behind the
    // Inline does not count, as a default read does not follow it.
    const char kHint[] = "hint: 2 faces not read as triangles; --polygons keeps faces of four or more corners\n";
    const RunResult dropped = runProgram({"show", origins});
    EXPECT_EQ(dropped.status, 0) << dropped.err;
    EXPECT_TRUE(contains(dropped.err, kHint)) << dropped.err;
    EXPECT_EQ(countOf(dropped.err, "hint:"), 1u) << dropped.err;
    // The library's own line still comes first, as it came.
    EXPECT_LT(dropped.err.find("WARNING: Ignored 2/3 non-triangle faces"), dropped.err.find("hint:")) << dropped.err;
    // Each run takes away one condition for the hint: the faces are kept, there are none to drop,
    // or the program was told to be quiet.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--polygons", "show", origins},
                                                 std::vector<std::string>{"show", kExamples + "table.wrl"},
                                                 std::vector<std::string>{"-q", "show", origins}}) {
        const RunResult r = runProgram(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(contains(r.err, "hint:")) << args[0] << r.err;
    }
}

// ---------------------------------------------------------------------------
// Where triangles came from: data/origins.wrl has a face set of a triangle,
// a quad and a pentagon, a 3 x 3 grid, an Inline of a quad and a triangle,
// and a plain triangle.  Only meshes with triangles of an extended read are described.

TEST(Origins, ShowAndCheckTellWhereEachMeshsTrianglesCameFrom) {
    const std::string origins = kData + "origins.wrl";
    // The two lists are matched differently: present holds complete lines, indentation included,
    // while absent holds fragments that may occur nowhere.
    struct Row {
        std::vector<std::string> args;
        std::vector<std::string> present; // lines of standard output
        std::vector<std::string> absent;  // anywhere in it
    };
    // With -x the face set gives 1 + 2 + 3 = 6 triangles, 5 of them from polygons; the grid gives
    // 8, the Inline 2 + 1 = 3 and the plain triangle 1, together 18. Origins overlap: the inlined
    // quad's 2 count as polygons and as inlined, which makes polygons 5 + 2 = 7. With --inline
    // alone 1 + 1 + 1 = 3 remain, with --grids alone 1 + 8 + 1 = 10.
    const Row rows[] = {
        {{"-x", "show", origins},
         {"    hpsTriPolyMeshHaptic  vertices 5 triangles 6 normals none  from polygons 5",
          "    hpsTriPolyMeshHaptic  vertices 9 triangles 8 normals none  from grids 8",
          "    hpsTriPolyMeshHaptic  vertices 4 triangles 3 normals none  from polygons 2, inlined files 3",
          "  hpsTriPolyMeshHaptic  vertices 3 triangles 1 normals none",
          "  triangles  18  (from polygons 7, grids 8, inlined files 3)"},
         {}},
        // Without --polygons the inlined triangle is all there is of that
        // mesh, and inlined; the main file's meshes are as by default.
        {{"--inline", "show", origins},
         {"    hpsTriPolyMeshHaptic  vertices 5 triangles 1 normals none",
          "    hpsTriPolyMeshHaptic  vertices 4 triangles 1 normals none  from inlined files 1",
          "  triangles  3  (from inlined files 1)"},
         {"polygons", "grids"}},
        {{"--grids", "show", origins}, {"  triangles  10  (from grids 8)"}, {"polygons", "inlined"}},
        {{"-x", "check", origins},
         {"  mesh Mix/0  triangles 6  from polygons 5", "  mesh Grid/0  triangles 8  from grids 8",
          "  mesh In/0  triangles 3  from polygons 2, inlined files 3"},
         {"/3"}},
        {{"-x", "check", "--mesh", origins}, {"  mesh Grid/0  triangles 8  from grids 8"}, {}},
        // A default read has nothing but triangle faces of the file itself.
        {{"show", origins}, {"  triangles  2"}, {"from"}},
        {{"check", origins}, {origins + ": ok, lost 2 faces"}, {"  mesh "}},
    };
    for (const Row& row : rows) {
        // The trace shows the command line with the long path shortened to FILE, so that a failure
        // tells which row it was.
        std::string name;
        for (const std::string& a : row.args) name += (a == origins ? "FILE" : a) + " ";
        SCOPED_TRACE(name);
        const RunResult r = runProgram(row.args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> out = lines(r.out);
        // The whole line has to be equal. That is how a mesh without an origin is tested: with any
        // "from" behind "normals none" it would no longer match.
        for (const std::string& line : row.present)
            EXPECT_NE(std::find(out.begin(), out.end(), line), out.end()) << line << "\n" << r.out;
        for (const std::string& part : row.absent) EXPECT_FALSE(contains(r.out, part)) << part << "\n" << r.out;
    }
}

// A primitive that an exact non-uniform scale distorts is a mesh of its own
// origin; by default it stays a sphere, scaled by the mean.
TEST(Origins, DistortedPrimitiveIsAMeshFromPrimitives) {
    const std::string stretched = kData + "stretched.wrl";
    const RunResult exact = runProgram({"-x", "check", stretched});
    ASSERT_EQ(exact.status, 0) << exact.err;
    // The two numbers are equal, so the whole mesh comes from the distorted primitive.
    EXPECT_TRUE(contains(exact.out, "  mesh Egg/0  triangles 224  from primitives 224\n")) << exact.out;
    const RunResult plain = runProgram({"show", stretched});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_TRUE(contains(plain.out, "hpsSphere  radius 0.5")) << plain.out;
    EXPECT_FALSE(contains(plain.out, "from")) << plain.out;
}

// ---------------------------------------------------------------------------
// check

// A default read that drops quads says once, after the total, that
// --polygons keeps them; a read with it, or a file without quads, does not.
TEST(Check, DroppedFacesHintAtPolygons) {
    TempDir tmp;
    const std::string quads = tmp.file("quads.wrl"), tris = tmp.file("tris.wrl");
    {
        std::ofstream f(quads);
        // -1 ends a face and the last face needs none, so these are two quads and a triangle. The
        // quads are the hint's 2 faces.
        f << "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, "
             "0 1 0 ] } coordIndex [ 0 1 2 3 -1 0 1 2 3 -1 0 1 2 ] } }\n";
        std::ofstream g(tris);
        g << "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] } "
             "coordIndex [ 0 1 2 ] } }\n";
    }
    // Faces whose indices name no point are lost too, but --polygons would
    // not keep them: the hint leaves them out.
    const std::string outOfRange = tmp.file("out_of_range.wrl");
    {
        std::ofstream h(outOfRange);
        // Only the points 0 to 2 exist. The first face is good, the second names point 9 and the
        // third has -5, a negative index that is not the end marker, so 2 faces are lost.
        h << "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] } "
             "coordIndex [ 0 1 2 -1 0 1 9 -1 0 -5 2 -1 ] } }\n";
    }
    const char kHint[] = "hint: 2 faces not read as triangles; --polygons keeps faces of four or more corners\n";
    // Across the three files 2 quads and 2 faces with bad indices are lost. The hint must say 2
    // and not 4, and come once for the run and not once per file.
    const RunResult dropped = runProgram({"check", quads, tris, outOfRange});
    EXPECT_EQ(dropped.status, 0) << dropped.err;
    EXPECT_TRUE(contains(dropped.err, kHint)) << dropped.err;
    // The first and the last place found are the same only if there is one hint; that there is one
    // at all has just been tested.
    EXPECT_EQ(dropped.err.find("hint:"), dropped.err.rfind("hint:")) << dropped.err;
    const RunResult lostOnly = runProgram({"check", outOfRange});
    EXPECT_TRUE(contains(lostOnly.out, "lost 2 faces")) << lostOnly.out;
    EXPECT_FALSE(contains(lostOnly.err, "hint:")) << lostOnly.err;
    // Three runs with nothing for the hint to offer: the quads are kept, there are none, or the
    // lost faces have indices that --polygons cannot mend.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--polygons", "check", quads}, std::vector<std::string>{"check", tris},
          std::vector<std::string>{"show", outOfRange}}) {
        const RunResult r = runProgram(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(contains(r.err, "hint:")) << args[0] << r.err;
    }
}

TEST(Check, OneLinePerFileInOrderThenATotal) {
    TempDir tmp;
    const std::string missing = tmp.file("missing.wrl"), report = tmp.file("report.txt");
    // Records of each file, read in this process, to compare the counts.
    auto recordsOf = [](const std::string& path) {
        SceneOwner s(path);
        // The count is taken before s is destroyed, and that order matters, because the destructor
        // calls the reader again.
        return hpsVRMLGetNumErrors();
    };
    const int tableRecords = recordsOf(kExamples + "table.wrl");
    const int primitiveRecords = recordsOf(kExamples + "primitives.wrl");
    const int syntaxRecords = recordsOf(kData + "syntax_error.wrl");
    // The expected line for this file is a bare "ok" without a number, which holds only while the
    // file has no records.
    ASSERT_EQ(tableRecords, 0);
    ASSERT_GE(primitiveRecords, 1);

    // Two good files come before two bad ones, so the run has to go on after a failure and still
    // end with status 1.
    RunResult r = runProgram({"check", "--errors", report, kExamples + "table.wrl", kExamples + "primitives.wrl",
                              kData + "syntax_error.wrl", missing});
    EXPECT_EQ(r.status, 1) << r.err;
    std::vector<std::string> out = lines(r.out);
    // Four files and the total. The lines are then compared by index, which also tests that they
    // come in the order of the arguments.
    ASSERT_EQ(out.size(), 5u) << r.out;
    EXPECT_EQ(out[0], kExamples + "table.wrl: ok");
    EXPECT_EQ(out[1], kExamples + "primitives.wrl: ok, " + std::to_string(primitiveRecords) +
                          (primitiveRecords == 1 ? " record" : " records"));
    EXPECT_EQ(out[2], kData + "syntax_error.wrl: syntax error on line 5 at \"colour\"");
    EXPECT_EQ(out[3], missing + ": No such file or directory");
    // The last 1 is the record for the missing file, which counts like any other record: with 1
    // for primitives.wrl and 1 for the syntax error the total would read 3.
    EXPECT_EQ(out[4], "4 files: 2 ok, 2 failed, " + std::to_string(primitiveRecords + syntaxRecords + 1) +
                          " records");
    // No progress when standard error is no terminal.
    EXPECT_FALSE(contains(r.err, "\r")) << r.err;
    // The report holds the last read's records: the missing file.
    EXPECT_EQ(hpstest::readFile(report), "HAPTOS VRML2 Parser Errors:\nhps_VET_NoFile:" + missing + " on line -1\n");
}

TEST(Check, AllGoodFilesExitZero) {
    std::vector<std::string> args = {"check"};
    for (const std::string& name : kExampleFiles) args.push_back(kExamples + name);
    RunResult r = runProgram(args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> out = lines(r.out);
    ASSERT_EQ(out.size(), kExampleFiles.size() + 1) << r.out;
    // Only the start of the line is compared, since a good file may have its records or lost faces
    // listed after "ok".
    for (std::size_t i = 0; i < kExampleFiles.size(); ++i)
        EXPECT_EQ(out[i].rfind(kExamples + kExampleFiles[i] + ": ok", 0), 0u) << out[i];
    // The text stops before the number of records, which this test leaves open.
    EXPECT_EQ(out.back().rfind(std::to_string(kExampleFiles.size()) + " files: " +
                                   std::to_string(kExampleFiles.size()) + " ok, 0 failed, ",
                               0),
              0u)
        << out.back();
}

TEST(Check, UnwritableReportFailsTheRun) {
    TempDir tmp;
    // The directory does not exist, so the report cannot be created. The one file checked is good,
    // so the status of 1 comes from the report alone, and the file's result must still be printed.
    RunResult r = runProgram({"check", "--errors", tmp.file("no/dir/report.txt"), kExamples + "table.wrl"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "the error report could not be written")) << r.err;
    EXPECT_TRUE(contains(r.out, "table.wrl: ok\n")) << r.out;
}

TEST(Check, ProgressOnATerminalNeverReachesStandardOutput) {
    // The child's standard error is a terminal here, which is what turns progress on; the other
    // tests leave it off.
    RunResult r = hpstest::run(kExe, {"check", kExamples + "table.wrl", kExamples + "faceset.wrl",
                                      kData + "noisy.wrl", kExamples + "def_use.wrl"},
                               /*stderrOnTerminal=*/true);
    EXPECT_EQ(r.status, 0) << r.err;
    // Files done of the total, and the rate.
    EXPECT_TRUE(contains(r.err, "[4/4] ")) << r.err;
    EXPECT_TRUE(contains(r.err, " files/s")) << r.err;
    // The library's lines are printed whole, after the progress line is cleared.
    EXPECT_TRUE(contains(r.err, "\r\x1b[KWARNING: Ignored 1/3 non-triangle faces in IndexedFaceSet.")) << r.err;
    // Standard output still has just the four results and the total, with none of the terminal's
    // control sequences and none of the library's bytes.
    std::vector<std::string> out = lines(r.out);
    ASSERT_EQ(out.size(), 5u) << r.out;
    EXPECT_EQ(out[1], kExamples + "faceset.wrl: ok, lost 1 face");
    EXPECT_FALSE(contains(r.out, "\x1b")) << r.out;
    EXPECT_FALSE(contains(r.out, "\xe9")) << r.out;

    // Standard error is a terminal again, so only the option can be what suppresses the counter.
    RunResult off = hpstest::run(kExe, {"check", "--no-progress", kExamples + "table.wrl", kExamples + "def_use.wrl",
                                        kExamples + "faceset.wrl", kExamples + "collision.wrl"},
                                 true);
    EXPECT_EQ(off.status, 0);
    EXPECT_FALSE(contains(off.err, "/4]")) << off.err;
}

// ---------------------------------------------------------------------------
// render

struct Picture {
    hpstest::XmlCheck xml;
    long polygons = 0;
    std::string caption;
    // Starts true and is only ever cleared, so one bad polygon decides it, and a picture without
    // polygons keeps it true.
    bool pointsInside = true;
    int width = 0, height = 0;
};

// Parses the picture as XML and gathers what the tests compare. Attributes are fetched with at(),
// which throws if one is missing and so fails the test.
Picture readPicture(const std::string& path) {
    Picture p;
    p.xml = hpstest::checkXml(hpstest::readFile(path));
    for (const hpstest::XmlElement& e : p.xml.elements) {
        // The size has to be known before the first polygon is judged against it, which holds as
        // long as the svg element comes first; RenderExample tests that it does.
        if (e.name == "svg") {
            p.width = std::stoi(e.attributes.at("width"));
            p.height = std::stoi(e.attributes.at("height"));
        }
        // The caption is recognised by its font size, so another text of size 14 further on would
        // take its place.
        if (e.name == "text" && e.attributes.count("font-size") && e.attributes.at("font-size") == "14")
            p.caption = e.text;
        if (e.name != "polygon") continue;
        ++p.polygons;
        std::string points = e.attributes.at("points");
        // Points come as "x,y x,y"; with the commas turned into spaces the stream splits them into
        // single numbers.
        std::replace(points.begin(), points.end(), ',', ' ');
        std::istringstream in(points);
        std::vector<double> v;
        for (std::string word; in >> word;) {
            // A word that is no number leaves d as NaN, which fails every comparison and so is
            // caught by the bounds test below.
            double d = NAN;
            std::from_chars(word.data(), word.data() + word.size(), d);
            v.push_back(d);
        }
        // A polygon needs at least three points, which are six numbers, and the numbers must come
        // in pairs.
        if (v.size() < 6 || v.size() % 2) p.pointsInside = false;
        // Written as the negation of "inside" and not as a test for "outside", since NaN would
        // pass the latter. Points on the very edge count as inside.
        for (std::size_t i = 0; i + 1 < v.size(); i += 2)
            if (!(v[i] >= 0 && v[i] <= p.width && v[i + 1] >= 0 && v[i + 1] <= p.height)) p.pointsInside = false;
    }
    return p;
}

class RenderExample : public ::testing::TestWithParam<std::string> {};

TEST_P(RenderExample, OnePolygonPerFaceFramedAndCaptioned) {
    TempDir tmp;
    const std::string in = kExamples + GetParam(), svg = tmp.file("picture.svg");
    // The expected numbers come from the library in this process, so no count has to be kept up to
    // date here when an example changes.
    Facts f = factsOf(in);
    ASSERT_TRUE(f.read);
    RunResult r = runProgram({"render", in, svg});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    Picture p = readPicture(svg);
    // Stops the test if the XML is broken, as the values below would then come from a picture that
    // was only partly read.
    ASSERT_TRUE(p.xml.wellFormed) << p.xml.fault;
    EXPECT_EQ(p.xml.elements.front().name, "svg");
    EXPECT_EQ(p.polygons, f.polygons());
    EXPECT_TRUE(p.pointsInside);
    // The caption starts with the path just as it was given to the program. The word for nodes is
    // in the plural, so this expects examples of more than one node.
    EXPECT_EQ(p.caption, in + ": " + std::to_string(f.nodes) + " nodes, " + std::to_string(f.triangles) +
                             (f.triangles == 1 ? " triangle" : " triangles"));
}

INSTANTIATE_TEST_SUITE_P(Examples, RenderExample, ::testing::ValuesIn(kExampleFiles),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                             return i.param.substr(0, i.param.find('.'));
                         });

TEST(Render, PolygonCountsFollowFromTheFiles) {
    struct Row {
        const char* file;
        // A fixed number, so that a change which alters the program and the in-process count alike
        // still shows up.
        long polygons;
    };
    // table: box 6 + four cylinders 4 x 18 + sphere 128 + cone 17 + pyramid 6.
    // faceset: octahedron 8 + strip 2 (its quad is dropped by the reader).
    for (Row row : {Row{"table.wrl", 229}, Row{"faceset.wrl", 10}}) {
        SCOPED_TRACE(row.file);
        TempDir tmp;
        RunResult r = runProgram({"render", kExamples + row.file, tmp.file("p.svg")});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readPicture(tmp.file("p.svg")).polygons, row.polygons);
    }
}

TEST(Render, SizeOptionsAndAnEmptyScene) {
    TempDir tmp;
    // Gives one option its value as a separate argument and the other after "=", so both spellings
    // are tried.
    RunResult r = runProgram({"render", "--width", "320", "--height=200", kData + "header_only.wrl", tmp.file("p.svg")});
    ASSERT_EQ(r.status, 0) << r.err;
    Picture p = readPicture(tmp.file("p.svg"));
    ASSERT_TRUE(p.xml.wellFormed) << p.xml.fault;
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 200);
    EXPECT_EQ(p.polygons, 0);
    // The caption fits the narrow picture: the path is cut at its front.
    const std::string tail = "only.wrl: 1 node, 0 triangles";
    // Uncut, the caption would have 36 characters even without any directory, more than the width
    // tested below allows, so it must be shortened wherever the fixtures are kept.
    EXPECT_EQ(p.caption.rfind("...", 0), 0u) << p.caption;
    EXPECT_EQ(p.caption.substr(p.caption.size() - tail.size()), tail) << p.caption;
    // Takes 0.6 of the font size as a character's width, 8.4, and 16 off each side of the picture:
    // 288 / 8.4 leaves room for 34 characters. The dots and the tail need 3 + 29 = 32.
    EXPECT_LE(p.caption.size() * 14 * 0.6, 320 - 2 * 16) << p.caption;
}

TEST(Render, FileNamesAreEscapedInTheCaption) {
    TempDir tmp;
    // Has the characters that XML reserves and the byte 0xff, which cannot occur in UTF-8. The
    // escape ends before the dot because a dot is no hexadecimal digit.
    const std::string odd = tmp.file("a&b <c> \"d\" \xff.wrl");
    hpstest::writeFile(odd, hpstest::readFile(kExamples + "collision.wrl"));
    RunResult r = runProgram({"render", odd, tmp.file("p.svg")});
    ASSERT_EQ(r.status, 0) << r.err;
    Picture p = readPicture(tmp.file("p.svg"));
    ASSERT_TRUE(p.xml.wellFormed) << p.xml.fault;
    // The parsed caption must show the reserved characters as they are in the name, while the byte
    // that is not UTF-8 becomes a question mark.
    EXPECT_TRUE(contains(p.caption, "a&b <c> \"d\" ?.wrl: ")) << p.caption;
}

} // namespace

// ---------------------------------------------------------------------------
// --protos (hps_VRO_Protos)

// The hint after a read stopped at a PROTO instance, as every command that
// reads prints it: -x, which robot files need for their polygons too.
const char kProtoHint[] = "syntax error on line 23 at \"Link\"\n  hint: \"Link\" is a PROTO instance; -x expands "
                          "it and turns on the other extended reads (--protos: expansion only)";

TEST(Protos, DefaultReadHintsAtTheOptionAndTheOptionReads) {
    TempDir tmp;
    const std::string arm = kExamples + "protos/arm.wrl";
    // gzip data looks the same to the hint as to the read, whatever its name.
    const std::string text = hpstest::readFile(arm);
    // The same compressed bytes under three names, the last of which looks like a plain file.
    for (const std::string name : {"arm.wrl.gz", "arm.wrz", "arm.wrl"}) {
        gzFile gz = gzopen(tmp.file(name).c_str(), "wb9");
        ASSERT_NE(gz, nullptr);
        ASSERT_EQ(gzwrite(gz, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
        ASSERT_EQ(gzclose(gz), Z_OK);
    }
    for (const std::string& file : {arm, tmp.file("arm.wrl.gz"), tmp.file("arm.wrz"), tmp.file("arm.wrl")}) {
        RunResult checked = runProgram({"check", "--no-progress", file});
        EXPECT_EQ(checked.status, 1) << file;
        EXPECT_TRUE(contains(checked.out, kProtoHint)) << file << ": " << checked.out;
        RunResult shown = runProgram({"show", file});
        EXPECT_EQ(shown.status, 1) << file;
        // Looks in both streams together, so this does not fix which one show uses; for check,
        // above, it has to be standard output.
        EXPECT_TRUE(contains(shown.out + shown.err, kProtoHint)) << file << ": " << shown.out << shown.err;
        // Either flag has to be enough to read the file, and the hint must go once the PROTO is
        // expanded.
        for (const char* flag : {"--protos", "-x"}) {
            RunResult r = runProgram({"check", "--no-progress", flag, file});
            EXPECT_EQ(r.status, 0) << flag << " " << file << ": " << r.out << r.err;
            EXPECT_FALSE(contains(r.out, "hint")) << r.out;
        }
    }
    // A syntax error at a word that the file defines as no PROTO gets no hint,
    // compressed or not.
    const std::string broken = "#VRML V2.0 utf8\nPROTO Linker [ ] { Group { } }\nLink { }\n";
    hpstest::writeFile(tmp.file("broken.wrl"), broken);
    gzFile gz = gzopen(tmp.file("broken.wrl.gz").c_str(), "wb9");
    ASSERT_NE(gz, nullptr);
    ASSERT_EQ(gzwrite(gz, broken.data(), static_cast<unsigned>(broken.size())), static_cast<int>(broken.size()));
    ASSERT_EQ(gzclose(gz), Z_OK);
    // Both forms must give the same error at the same line, counted in the text after
    // decompression.
    for (const std::string& file : {tmp.file("broken.wrl"), tmp.file("broken.wrl.gz")}) {
        RunResult r = runProgram({"check", "--no-progress", file});
        EXPECT_EQ(r.status, 1) << file;
        EXPECT_TRUE(contains(r.out, "syntax error on line 3 at \"Link\"")) << r.out;
        EXPECT_FALSE(contains(r.out, "hint")) << r.out;
    }
    // convert writes the instances out as plain nodes, which a default read takes.
    RunResult c = runProgram({"convert", "--protos", arm, tmp.file("flat.wrl")});
    ASSERT_EQ(c.status, 0) << c.err;
    // Reads the written file without any flag, so it can hold no PROTO instance that would stop
    // the read.
    RunResult shown = runProgram({"show", tmp.file("flat.wrl")});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_TRUE(contains(shown.out, "hpsCylinder  radius 0.03 height 0.25")) << shown.out;
}

// ---------------------------------------------------------------------------
// Local files: what an Inline may make the program read and show.

namespace {

void writeText(const std::string& path, const std::string& text) {
    // The temporary stream is destroyed at the end of the statement, which closes the file, so it
    // is complete when the function returns. Binary mode writes the bytes unchanged.
    std::ofstream(path, std::ios::binary) << text;
}

// A local file that is no VRML 2.0 file is never quoted, whatever shows the
// records: show, show --json, check --json, check --errors.  --root confines
// the inlined files of every file of a batch, each read in a worker.
TEST(LocalFiles, RefusedFilesAreNeverQuotedAndRootConfines) {
    TempDir tmp;
    // Has to come before the files in it are written, as a file stream creates no directories.
    ASSERT_EQ(mkdir(tmp.file("sub").c_str(), 0700), 0);
    writeText(tmp.file("secret.txt"), "DB_PASSWORD=hunter2secret\nroot:x:0:0\n");
    writeText(tmp.file("sub/box.wrl"), "#VRML V2.0 utf8\nShape { geometry Box { } }\n");
    // One Inline names a file without a VRML header and the other a good one, so a read meets both
    // a refusal and a success.
    writeText(tmp.file("top.wrl"), "#VRML V2.0 utf8\nInline { url \"secret.txt\" }\nInline { url \"sub/box.wrl\" }\n");
    // Lies inside the directory used as the root below but points out of it through "..".
    writeText(tmp.file("sub/in.wrl"), "#VRML V2.0 utf8\nInline { url \"../secret.txt\" }\n");
    const std::string top = tmp.file("top.wrl");
    const std::vector<std::vector<std::string>> runs = {
        {"show", "-x", top},
        {"show", "-x", "--json", top},
        {"check", "-x", "--json", top},
        {"check", "-x", "--errors", tmp.file("report.txt"), top},
    };
    for (const std::vector<std::string>& args : runs) {
        const RunResult r = runProgram(args);
        // Gathers every place where text could turn up. The report is written only by the last
        // run, the one with --errors.
        const std::string all = r.out + r.err + hpstest::readFile(tmp.file("report.txt"));
        // An Inline that is refused becomes a record and does not fail the run.
        EXPECT_EQ(r.status, 0) << args[1] << all;
        EXPECT_TRUE(contains(all, "Inline: the file has no VRML 2.0 header, through url")) << args[1] << all;
        // Looks for pieces of both lines of the text file, so quoting either of them fails.
        EXPECT_FALSE(contains(all, "hunter2") || contains(all, "DB_PASSWORD") || contains(all, "root:x")) << all;
    }
    const RunResult confined =
        runProgram({"--root", tmp.file("sub"), "check", "-j", "2", "-x", "--json", top, tmp.file("sub/in.wrl")});
    EXPECT_EQ(confined.status, 0) << confined.err;
    // One refusal for each file: top.wrl reaches secret.txt beside the root, and sub/in.wrl
    // reaches it through "..". The box that top.wrl inlines lies within the root and adds none,
    // which makes 2. top.wrl itself is outside the root and is read all the same, as it was named
    // on the command line.
    EXPECT_EQ(countOf(confined.out, "Inline: the file lies outside the file root, through url"), 2u) << confined.out;
    // Without the root this file was refused for its header. Now its place is the reason given,
    // and nothing is said about its content.
    EXPECT_FALSE(contains(confined.out, "no VRML 2.0 header")) << confined.out;
}

} // namespace
