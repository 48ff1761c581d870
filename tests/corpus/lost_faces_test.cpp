// The faces and names a read lost, as data and as console text, agree on
// every file of the shared corpus, read by default and with every extended
// bit: the mesh origin records' counts add up to the numbers of the
// "Ignored N/M" lines, and the missing-name list holds the names of the
// "did not find node name" lines.  The tool reads the data, so a change in
// the console's wording cannot change its figures; this holds the data to
// what the console has always said.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <hpsVRML.h>

#include "SceneCensus.h"

namespace {

const std::string kCorpusDir = std::string(HPS_SHARED_DIR) + "/corpus";

struct LostFigures {
    long long faces = 0, outOfRange = 0, normalFaces = 0;
    std::vector<std::string> names;
};

std::string figuresText(const LostFigures& f) {
    std::string text = "faces " + std::to_string(f.faces) + " outOfRange " + std::to_string(f.outOfRange) +
                       " normalFaces " + std::to_string(f.normalFaces) + " names";
    for (const std::string& n : f.names) text += " " + n;
    return text;
}

// The figures as the console lines give them.
LostFigures fromConsole(const std::string& console) {
    LostFigures f;
    std::istringstream lines(console);
    const std::string ignored = "WARNING: Ignored ", missing = "WARNING: did not find node name = ";
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, ignored.size(), ignored) == 0) {
            const long long n = std::atoll(line.c_str() + ignored.size());
            if (line.find("normal faces") != std::string::npos) f.normalFaces += n;
            else f.faces += n;
            if (line.find("indices out of range") != std::string::npos) f.outOfRange += n;
        } else if (line.compare(0, missing.size(), missing) == 0) {
            const std::string name = line.substr(missing.size());
            bool known = false;
            for (const std::string& n : f.names) known |= n == name;
            if (!known) f.names.push_back(name);
        }
    }
    return f;
}

// The figures as the library's records and list give them.
LostFigures fromRecords() {
    LostFigures f;
    for (int i = 0; i < hpsVRMLGetNumMeshOrigins(); ++i) {
        const hpsVRMLMeshOrigin o = hpsVRMLGetMeshOrigin(i);
        f.faces += o.nonTriangleFaces + o.outOfRangeFaces + o.degenerateFaces;
        f.outOfRange += o.outOfRangeFaces;
        f.normalFaces += o.droppedNormalFaces;
    }
    for (int i = 0; i < hpsVRMLGetNumMissingNames(); ++i) f.names.push_back(hpsVRMLGetMissingName(i));
    return f;
}

// Both standard streams of the library, taken in while alive.
class ConsoleCapture {
public:
    ConsoleCapture() : out_(std::cout.rdbuf(text_.rdbuf())), err_(std::cerr.rdbuf(text_.rdbuf())) {}
    ~ConsoleCapture() {
        std::cout.rdbuf(out_);
        std::cerr.rdbuf(err_);
    }
    std::string text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* out_;
    std::streambuf* err_;
};

TEST(LostFaces, RecordsAgreeWithTheConsoleOnTheCorpus) {
    const std::vector<std::string> files = hpscorpus::corpusFiles(kCorpusDir);
    ASSERT_FALSE(files.empty());
    int lossy = 0;
    for (const std::string& file : files) {
        for (const unsigned options : {0u, hpscorpus::kExtendedRead}) {
            SCOPED_TRACE(file + (options ? " (extended)" : ""));
            std::string console;
            std::unique_ptr<hpsSeparator> root;
            {
                ConsoleCapture capture;
                root.reset(hpsReadVRMLFileWithOptions((kCorpusDir + "/" + file).c_str(), options));
                console = capture.text();
            }
            LostFigures expected = fromConsole(console);
            const LostFigures found = fromRecords();
            // A read that fails keeps no mesh records: only its names count.
            if (!root) expected.faces = expected.outOfRange = expected.normalFaces = 0;
            EXPECT_EQ(figuresText(found), figuresText(expected));
            lossy += found.faces > 0 || found.normalFaces > 0;
        }
    }
    // The corpus has files that lose faces, or the test would show nothing.
    EXPECT_GT(lossy, 0);
}

} // namespace
