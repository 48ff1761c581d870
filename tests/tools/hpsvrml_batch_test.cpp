// Tests of check's mesh table, --strict, the JSON documents of show and
// check, and batch runs in worker processes, run as a child process.
// The mesh fixtures (data/meshes.wrl, data/closed.wrl) are tetrahedra whose
// figures follow from how they are written.
#include <gtest/gtest.h>

#include "ProgramTest.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using hpstest::contains;
using hpstest::kData;
using hpstest::kExamples;
using hpstest::lines;
using hpstest::runProgram;
using hpstest::RunResult;
using hpstest::TempDir;
using nlohmann::json;

// The table row of the mesh `name`, split into its cells.
std::vector<std::string> rowOf(const std::string& out, const std::string& name) {
    // Cells are split at white space, so a verdict of several words fills several cells from index
    // 16 on. The first row whose first cell equals `name` is taken; without one the result is
    // empty, and callers must check the size before they index.
    for (const std::string& l : lines(out)) {
        std::istringstream in(l);
        std::vector<std::string> cells;
        for (std::string c; in >> c;) cells.push_back(c);
        if (!cells.empty() && cells[0] == name) return cells;
    }
    return {};
}

TEST(CheckMesh, TableGivesEachMeshItsFiguresAndVerdict) {
    RunResult r = runProgram({"check", "--mesh", kData + "meshes.wrl"});
    // An open or misoriented mesh does not change the exit status without --strict.
    ASSERT_EQ(r.status, 0) << r.err;
    // Columns: name, tris, verts, welded, unused, degen, dup, border, holes,
    // nm-edge, nm-vert, misor, parts, n-against, volume, area, verdict...
    const std::vector<std::string> closed = rowOf(r.out, "Closed/0"), open = rowOf(r.out, "Open/0"),
                                   flipped = rowOf(r.out, "Flipped/0");
    // The highest cell read below is 16, so 17 cells are the least a row must have.
    ASSERT_GE(closed.size(), 17u) << r.out;
    ASSERT_GE(open.size(), 17u) << r.out;
    ASSERT_GE(flipped.size(), 17u) << r.out;
    EXPECT_EQ(closed[1], "4");
    // A sixth, the volume of a tetrahedron whose three perpendicular edges have length 1, as the
    // table prints it.
    EXPECT_EQ(closed[14], "0.166667");
    // The verdict contains spaces and so is not one cell; the whole output is searched.
    EXPECT_TRUE(contains(r.out, "closed, oriented, clean")) << r.out;
    EXPECT_EQ(open[7], "3");  // boundary edges
    EXPECT_EQ(open[8], "1");  // one hole
    EXPECT_EQ(open[14], "-"); // an open mesh has no volume
    EXPECT_EQ(open[16], "open");
    EXPECT_EQ(flipped[11], "3"); // the flipped face's edges run with their neighbours'
    EXPECT_EQ(flipped[16], "misoriented");
    // The flipped mesh counts as closed but not as oriented, the open one as oriented but not as
    // closed, which makes two of each.
    EXPECT_TRUE(contains(r.out, "3 meshes: 2 closed, 2 oriented, 3 clean")) << r.out;
    EXPECT_TRUE(contains(r.out, "same position count as one")) << r.out;
}

TEST(CheckMesh, StrictFailsOnlyWhenAMeshIsNotSound) {
    struct Row {
        std::vector<std::string> args;
        int status;
    };
    const Row rows[] = {
        {{"check", kData + "meshes.wrl"}, 0},
        {{"check", "--strict", kData + "meshes.wrl"}, 1},
        {{"check", "--strict", kData + "closed.wrl"}, 0},           // a box counts as closed
        {{"check", "--strict", kExamples + "primitives.wrl"}, 0},   // primitives only
        {{"check", "--strict", kData + "closed.wrl", kData + "meshes.wrl"}, 1},
    };
    // One unsound file is enough to make the whole run return 1, as the row with both closed.wrl
    // and meshes.wrl shows. The last argument names the failing row in the message.
    for (const Row& row : rows) {
        RunResult r = runProgram(row.args);
        EXPECT_EQ(r.status, row.status) << row.args.back() << "\n" << r.out << r.err;
    }
}

TEST(Json, CheckDocumentParsesBackWithEveryFigure) {
    // The directory is new and empty, so gone.wrl is certain not to exist.
    TempDir tmp;
    RunResult r = runProgram({"check", "--json", kData + "meshes.wrl", kData + "syntax_error.wrl", tmp.file("gone.wrl")});
    // Two of the three files fail, yet standard output must still hold one complete document.
    EXPECT_EQ(r.status, 1);
    const json doc = json::parse(r.out); // throws, and fails the test, when it is not one document
    EXPECT_EQ(doc["command"], "check");
    // Failed files keep their entry, in the order of the arguments, so the indexes below match the
    // command line.
    ASSERT_EQ(doc["files"].size(), 3u);
    const json& good = doc["files"][0];
    EXPECT_TRUE(good["ok"].get<bool>());
    ASSERT_EQ(good["meshes"].size(), 3u);
    const json& open = good["meshes"][1];
    EXPECT_EQ(open["name"], "Open/0");
    EXPECT_EQ(open["triangles"], 3);
    EXPECT_EQ(open["boundaryEdges"], 3);
    EXPECT_EQ(open["holes"], 1);
    EXPECT_FALSE(open["closed"].get<bool>());
    // Null is the document's counterpart of the "-" in the table's volume column.
    EXPECT_TRUE(open["volume"].is_null());
    // The mesh is moved by its Transform: bounds are in the root's coordinates.
    EXPECT_EQ(open["bounds"]["lo"][0], 3.0);
    const json& closed = good["meshes"][0];
    // The document carries more digits than the table's 0.166667, which would miss this tolerance
    // by about 3e-7.
    EXPECT_NEAR(closed["volume"].get<double>(), 1.0 / 6, 1e-9);
    EXPECT_TRUE(closed["closed"].get<bool>() && closed["oriented"].get<bool>() && closed["clean"].get<bool>());
    EXPECT_EQ(good["meshes"][2]["misorientedEdges"], 3);
    // The verdict covers the file: the open and the flipped mesh make it unsound although the
    // first mesh is sound.
    EXPECT_FALSE(good["verdict"]["sound"].get<bool>());

    const json& syntax = doc["files"][1];
    EXPECT_FALSE(syntax["ok"].get<bool>());
    EXPECT_TRUE(contains(syntax["failure"].get<std::string>(), "syntax error on line 5")) << syntax;
    // The syntax error has to be the last record of the file, whatever was recorded before it.
    EXPECT_EQ(syntax["records"].back()["kind"], "hps_VET_SyntaxError");
    EXPECT_EQ(doc["files"][2]["failure"], "No such file or directory");
    EXPECT_EQ(doc["total"]["files"], 3);
    // The syntax error and the missing file; the three meshes counted below all come from
    // meshes.wrl.
    EXPECT_EQ(doc["total"]["failed"], 2);
    EXPECT_EQ(doc["total"]["meshes"], 3);
    EXPECT_EQ(doc["total"]["closed"], 2);
}

TEST(Json, ShowDocumentHasTheTreeAndWhatWasLost) {
    RunResult r = runProgram({"show", "--json", kExamples + "faceset.wrl", kExamples + "table.wrl"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json doc = json::parse(r.out);
    ASSERT_EQ(doc["files"].size(), 2u);
    for (const json& f : doc["files"]) {
        // The tree is a flat array with one entry for each node counted, nesting being given by
        // "depth"; the root comes first with depth 0.
        EXPECT_EQ(f["tree"].size(), f["nodes"]["total"].get<std::size_t>()) << f["path"];
        EXPECT_EQ(f["tree"][0]["depth"], 0);
    }
    const json& faceset = doc["files"][0];
    // The loss shows up twice: as a number here, and as the parser's console line with its repeat
    // count below.
    EXPECT_EQ(faceset["lost"]["faces"], 1);
    EXPECT_EQ(faceset["console"][0]["count"], 1);
    EXPECT_TRUE(contains(faceset["console"][0]["line"].get<std::string>(), "non-triangle faces"));
}

// data/origins.wrl (see hpsvrml_test.cpp): each mesh with triangles of an
// extended read names its place in "meshes" and its counts by origin; a
// default read has no such mesh and no "meshOrigins".
TEST(Json, MeshOriginsNameTheMeshAndCountByOrigin) {
    const std::string origins = kData + "origins.wrl";
    for (const char* command : {"check", "show"}) {
        SCOPED_TRACE(command);
        RunResult r = runProgram({"-x", command, "--json", origins});
        ASSERT_EQ(r.status, 0) << r.err;
        const json file = json::parse(r.out)["files"][0];
        const json expected = json::parse(R"([
            {"mesh": 0, "name": "Mix/0", "triangles": 6, "fromTriangleFaces": 1, "fromPolygons": 5,
             "fromGrids": 0, "fromPrimitives": 0, "fromInlinedFiles": 0},
            {"mesh": 1, "name": "Grid/0", "triangles": 8, "fromTriangleFaces": 0, "fromPolygons": 0,
             "fromGrids": 8, "fromPrimitives": 0, "fromInlinedFiles": 0},
            {"mesh": 2, "name": "In/0", "triangles": 3, "fromTriangleFaces": 1, "fromPolygons": 2,
             "fromGrids": 0, "fromPrimitives": 0, "fromInlinedFiles": 3}])");
        EXPECT_EQ(file["meshOrigins"], expected) << file["meshOrigins"].dump(1);
        ASSERT_EQ(file["meshes"].size(), 4u);
        for (const json& m : file["meshOrigins"]) {
            const json& mesh = file["meshes"][m["mesh"].get<std::size_t>()];
            EXPECT_EQ(mesh["name"], m["name"]);
            EXPECT_EQ(mesh["triangles"], m["triangles"]);
        }
        RunResult plain = runProgram({command, "--json", origins});
        ASSERT_EQ(plain.status, 0) << plain.err;
        EXPECT_FALSE(json::parse(plain.out)["files"][0].contains("meshOrigins")) << plain.out;
    }
}

// ---------------------------------------------------------------------------
// Batch runs

TEST(Batch, OutputKeepsTheOrderOfTheArgumentsWhateverTheWorkers) {
    std::vector<std::string> args = {"check", "--mesh"};
    // Three rounds of five files and one more make 16, twice as many files as the larger run's
    // eight workers.
    for (int round = 0; round < 3; ++round)
        for (const char* name : {"table.wrl", "faceset.wrl", "primitives.wrl", "def_use.wrl", "collision.wrl"})
            args.push_back(kExamples + name);
    args.push_back(kData + "meshes.wrl");
    std::vector<std::string> one = args, eight = args;
    // Position 1 is just behind the command name, so the option stands before the files.
    one.insert(one.begin() + 1, {"-j", "1"});
    eight.insert(eight.begin() + 1, {"-j", "8"});
    RunResult a = runProgram(one), b = runProgram(eight);
    ASSERT_EQ(a.status, 0) << a.err;
    // Both streams are compared whole, so warnings too must come out in argument order and not as
    // workers finish.
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.err, b.err);
    EXPECT_TRUE(contains(a.out, "16 files: 16 ok")) << a.out;
}

TEST(Batch, BadFilesAreReportedAndTheRestStillRead) {
    TempDir tmp;
    RunResult r = runProgram({"check", "-j", "3", kExamples + "table.wrl", tmp.file("unreadable.wrl"),
                              kData + "syntax_error.wrl", kExamples + "faceset.wrl"});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::vector<std::string> out = lines(r.out);
    // One line for each of the four files and one for the total.
    ASSERT_EQ(out.size(), 5u) << r.out;
    EXPECT_EQ(out[0], kExamples + "table.wrl: ok");
    EXPECT_EQ(out[1], tmp.file("unreadable.wrl") + ": No such file or directory");
    EXPECT_EQ(out[2], kData + "syntax_error.wrl: syntax error on line 5 at \"colour\"");
    // rfind with position 0 matches only at the start of the string, so this is a prefix test;
    // what the line says about lost faces is left open.
    EXPECT_EQ(out[3].rfind(kExamples + "faceset.wrl: ok", 0), 0u) << out[3];
    EXPECT_EQ(out[4].rfind("4 files: 2 ok, 2 failed", 0), 0u) << out[4];
}

TEST(Batch, DirectoriesAreSearchedForVrmlFiles) {
    TempDir tmp;
    namespace fs = std::filesystem;
    fs::create_directories(tmp.file("a/b"));
    const std::string text = hpstest::readFile(kExamples + "table.wrl");
    // Four of the five names count as VRML: .wrl in either case, .wrz and .wrl.gz. notes.txt has
    // the same contents and must be skipped, so the name decides.
    for (const char* name : {"a/one.wrl", "a/b/two.WRL", "a/b/notes.txt", "three.wrz", "four.wrl.gz"})
        hpstest::writeFile(tmp.file(name), text); // plain text under a gzip name reads as plain
    RunResult r = runProgram({"check", tmp.path()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> out = lines(r.out);
    // Four files found and the total.
    ASSERT_EQ(out.size(), 5u) << r.out;
    // The files found come sorted by path, not in the order they were written: a/b/ before
    // a/one.wrl, and four before three.
    EXPECT_EQ(out[0], tmp.file("a/b/two.WRL") + ": ok");
    EXPECT_EQ(out[1], tmp.file("a/one.wrl") + ": ok");
    EXPECT_EQ(out[2], tmp.file("four.wrl.gz") + ": ok");
    EXPECT_EQ(out[3], tmp.file("three.wrz") + ": ok");
}

TEST(Batch, ConsoleLinesAreSummarisedUnlessVerbose) {
    TempDir tmp;
    // The same face set three times: three identical warnings.
    std::string text = "#VRML V2.0 utf8\n";
    // Each shape has a quad (0 1 2 3) and a triangle (0 1 2). The default read drops the quad,
    // hence "1/2" in the warning and 3 lost faces over the three shapes.
    for (int i = 0; i < 3; ++i)
        text += "Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] }"
                " coordIndex [0 1 2 3 -1, 0 1 2 -1] } }\n";
    hpstest::writeFile(tmp.file("repeat.wrl"), text);
    const std::string warning = "WARNING: Ignored 1/2 non-triangle faces in IndexedFaceSet.";
    // After the total, once: the hint that --polygons keeps the quads.
    const std::string hint = "hint: 3 faces not read as triangles; --polygons keeps faces of four or more corners\n";
    RunResult summary = runProgram({"check", tmp.file("repeat.wrl")});
    // Compared whole, so nothing else may appear on standard error.
    EXPECT_EQ(summary.err, warning + "  [3 times]\n" + hint);
    EXPECT_TRUE(contains(summary.out, "repeat.wrl: ok, lost 3 faces\n")) << summary.out;
    RunResult all = runProgram({"check", "-v", tmp.file("repeat.wrl")});
    // With -v the three warnings stay separate and lose the count, while the hint still comes
    // once.
    EXPECT_EQ(all.err, warning + "\n" + warning + "\n" + warning + "\n" + hint);
    // -q silences the hint as well as the warnings.
    RunResult quiet = runProgram({"check", "-q", tmp.file("repeat.wrl")});
    EXPECT_EQ(quiet.err, "");
}

} // namespace

namespace {

TEST(Convert, DashWritesTheSceneToStandardOutput) {
    TempDir tmp;
    RunResult file = runProgram({"convert", "-q", kExamples + "table.wrl", tmp.file("t.wrl")});
    RunResult out = runProgram({"convert", "-q", kExamples + "table.wrl", "-"});
    ASSERT_EQ(file.status, 0) << file.err;
    ASSERT_EQ(out.status, 0) << out.err;
    // With a file as target and -q, standard output stays empty; with "-" it must hold the scene
    // and nothing else, or the comparison below fails.
    EXPECT_EQ(file.out, "");
    EXPECT_EQ(out.out, hpstest::readFile(tmp.file("t.wrl")));
}

TEST(Convert, SeveralFilesGoIntoADirectoryAndABadOneFailsAlone) {
    TempDir tmp;
    namespace fs = std::filesystem;
    fs::create_directories(tmp.file("in/sub"));
    // The target directory has to be there beforehand; the last run of this test shows the refusal
    // when it is not.
    fs::create_directories(tmp.file("out"));
    hpstest::writeFile(tmp.file("in/sub/a.wrz"), hpstest::readFile(kExamples + "table.wrl"));
    // The last argument is the target. The sources are two files and a directory to be searched,
    // one of the files with a syntax error.
    RunResult r = runProgram({"convert", "-q", "-j", "2", kExamples + "primitives.wrl", kData + "syntax_error.wrl",
                              tmp.file("in"), tmp.file("out")});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::vector<std::string> out = lines(r.out);
    // Three sources and the total: the bad file takes its place in the order and does not stop the
    // one after it.
    ASSERT_EQ(out.size(), 4u) << r.out;
    EXPECT_EQ(out[0], kExamples + "primitives.wrl: written to " + tmp.file("out/primitives.wrl"));
    EXPECT_TRUE(contains(out[1], "syntax error on line 5")) << out[1];
    // The path below the searched directory is kept (sub/), and .wrz becomes .wrl.
    EXPECT_EQ(out[2], tmp.file("in/sub/a.wrz") + ": written to " + tmp.file("out/sub/a.wrl"));
    EXPECT_EQ(out[3], "3 files: 2 written, 1 failed");
    // What was written reads back.
    RunResult back = runProgram({"check", tmp.file("out")});
    EXPECT_EQ(back.status, 0) << back.out;
    EXPECT_TRUE(contains(back.out, "2 files: 2 ok")) << back.out;

    // With two sources the last argument must be an existing directory. This is refused with
    // status 2, apart from the 1 for a file that fails.
    RunResult notDir = runProgram({"convert", kExamples + "table.wrl", kExamples + "faceset.wrl", tmp.file("nowhere")});
    EXPECT_EQ(notDir.status, 2);
    EXPECT_TRUE(contains(notDir.err, "is not a directory")) << notDir.err;
    EXPECT_TRUE(contains(notDir.err, "Try 'hpsvrml --help'.")) << notDir.err;
}

} // namespace

namespace {

// A FIFO holding the start of a scene whose writer never writes the rest nor
// closes: a read of it waits for ever.  The test holds both ends, so that no
// open of it blocks, and lets go of them when it ends.
class StalledFile {
public:
    explicit StalledFile(const std::string& path) : path_(path) {
        if (mkfifo(path.c_str(), 0600) != 0) return;
        fd_ = open(path.c_str(), O_RDWR | O_NONBLOCK);
        const std::string start = "#VRML V2.0 utf8\nGroup {\n";
        if (fd_ >= 0 && write(fd_, start.data(), start.size()) != static_cast<ssize_t>(start.size())) fd_ = -1;
    }
    ~StalledFile() {
        if (fd_ >= 0) close(fd_);
        unlink(path_.c_str());
    }
    bool ready() const { return fd_ >= 0; }

private:
    std::string path_;
    int fd_ = -1;
};

// Runs the program, and how long it took in seconds.
RunResult runTimed(const std::vector<std::string>& args, double& seconds) {
    const auto start = std::chrono::steady_clock::now();
    RunResult r = runProgram(args);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

// A file past --timeout fails on a line of its own, its worker is ended, and
// the files after it are still read, by new workers: with one worker, too.
TEST(Timeout, AFileThatTakesTooLongFailsAndTheBatchGoesOn) {
    TempDir tmp;
    const StalledFile stalled(tmp.file("stalled.wrl"));
    ASSERT_TRUE(stalled.ready());
    for (const char* jobs : {"1", "3"}) {
        double seconds = 0;
        RunResult r = runTimed({"check", "--timeout", "1", "-j", jobs, kExamples + "table.wrl", tmp.file("stalled.wrl"),
                                kExamples + "def_use.wrl", kData + "syntax_error.wrl"},
                               seconds);
        EXPECT_EQ(r.status, 1) << r.err;
        const std::vector<std::string> out = lines(r.out);
        ASSERT_EQ(out.size(), 5u) << r.out;
        EXPECT_EQ(out[0], kExamples + "table.wrl: ok");
        EXPECT_EQ(out[1], tmp.file("stalled.wrl") + ": timed out after 1 s");
        EXPECT_EQ(out[2], kExamples + "def_use.wrl: ok");
        EXPECT_TRUE(contains(out[3], "syntax error on line 5")) << out[3];
        EXPECT_EQ(out[4].rfind("4 files: 2 ok, 2 failed", 0), 0u) << out[4];
        EXPECT_LT(seconds, 30.0) << "-j " << jobs;
    }
}

TEST(Timeout, TheJsonEntryOfAFileThatTakesTooLongSaysSo) {
    TempDir tmp;
    const StalledFile stalled(tmp.file("stalled.wrl"));
    ASSERT_TRUE(stalled.ready());
    for (const char* command : {"check", "show"}) {
        RunResult r = runProgram({command, "--json", "--timeout", "1", tmp.file("stalled.wrl"), kExamples + "table.wrl"});
        EXPECT_EQ(r.status, 1) << r.err;
        const json doc = json::parse(r.out);
        ASSERT_EQ(doc["files"].size(), 2u) << r.out;
        EXPECT_EQ(doc["files"][0]["path"], tmp.file("stalled.wrl"));
        EXPECT_EQ(doc["files"][0]["ok"], false);
        EXPECT_EQ(doc["files"][0]["failure"], "timed out after 1 s");
        EXPECT_EQ(doc["files"][1]["ok"], true);
        EXPECT_EQ(doc["total"]["failed"], 1);
    }
}

// The commands that read one file in their own process read it in a worker
// of its own under --timeout, ended the same way; a file read in time gives
// what it gives without the limit.
TEST(Timeout, ASingleFileIsReadInAWorkerOfItsOwn) {
    TempDir tmp;
    const StalledFile stalled(tmp.file("stalled.wrl"));
    ASSERT_TRUE(stalled.ready());
    struct Row {
        std::vector<std::string> args; // the input file follows the command
        std::string output;            // an output file after the input, "" for none
    } rows[] = {
        {{"show"}, ""},
        {{"render"}, "picture.svg"},
        {{"convert", "-q"}, "out.wrl"},
    };
    for (const Row& row : rows) {
        auto argsFor = [&](const std::string& input, const std::vector<std::string>& limit) {
            std::vector<std::string> args = row.args;
            args.insert(args.end(), limit.begin(), limit.end());
            args.push_back(input);
            if (!row.output.empty()) args.push_back(tmp.file(row.output));
            return args;
        };
        double seconds = 0;
        RunResult late = runTimed(argsFor(tmp.file("stalled.wrl"), {"--timeout", "1"}), seconds);
        EXPECT_EQ(late.status, 1) << row.args[0];
        EXPECT_EQ(late.out, "") << row.args[0];
        EXPECT_EQ(late.err, "hpsvrml: " + tmp.file("stalled.wrl") + ": timed out after 1 s\n") << row.args[0];
        EXPECT_LT(seconds, 30.0) << row.args[0];

        RunResult free = runProgram(argsFor(kExamples + "table.wrl", {}));
        const std::string freeOutput = row.output.empty() ? "" : hpstest::readFile(tmp.file(row.output));
        RunResult limited = runProgram(argsFor(kExamples + "table.wrl", {"--timeout", "60"}));
        const std::string limitedOutput = row.output.empty() ? "" : hpstest::readFile(tmp.file(row.output));
        EXPECT_EQ(limited.status, 0) << row.args[0] << limited.err;
        EXPECT_EQ(limited.status, free.status) << row.args[0];
        EXPECT_EQ(limited.err, free.err) << row.args[0];
        EXPECT_EQ(limitedOutput, freeOutput) << row.args[0];
        // show's tree; its read time differs from run to run.
        EXPECT_EQ(limited.out.substr(0, limited.out.find("read time")), free.out.substr(0, free.out.find("read time")));
    }
}

TEST(Timeout, NeedsAWholeNumberOfSeconds) {
    for (const char* value : {"0", "-1", "1.5", "x", "86401"}) {
        RunResult r = runProgram({"check", "--timeout", value, kExamples + "table.wrl"});
        EXPECT_EQ(r.status, 2) << value;
        EXPECT_TRUE(contains(r.err, "--timeout needs a number of seconds from 1 to 86400")) << value << r.err;
    }
}

} // namespace
