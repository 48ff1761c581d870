// Census of a scene, quiet reads and the rows of the corpus table (see
// SceneCensus.h).
#include "SceneCensus.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <utility>

namespace hpscorpus {

// Covers every counter of the struct, so one added there must be added here too, or the
// write-and-read-back check will not notice when it differs.
bool Census::operator==(const Census& o) const {
    return separators == o.separators && boxes == o.boxes && spheres == o.spheres && cones == o.cones &&
           cylinders == o.cylinders && meshes == o.meshes && others == o.others && vertices == o.vertices &&
           triangles == o.triangles && nodes == o.nodes && maxDepth == o.maxDepth;
}

Census census(const hpsSeparator* root) {
    Census c;
    if (!root) return c;
    // Pending nodes wait here with their depths. No visited set is kept, so a node reached through
    // two parents counts twice, and the graph must have no cycles.
    std::vector<std::pair<const hpsNode*, int>> stack{{root, 0}};
    while (!stack.empty()) {
        // Copied out, not bound by reference, because pop_back destroys the element.
        const auto [n, depth] = stack.back();
        stack.pop_back();
        ++c.nodes;
        c.maxDepth = std::max(c.maxDepth, depth);
        if (auto* sep = dynamic_cast<const hpsSeparator*>(n)) {
            ++c.separators;
            // Pushed last to first so that they pop in child order. Null children are dropped
            // here, so a popped node is never null.
            for (int i = sep->getNumChildren() - 1; i >= 0; --i)
                if (const hpsNode* child = sep->getChild(i)) stack.emplace_back(child, depth + 1);
        } else if (auto* m = dynamic_cast<const hpsTriPolyMeshHaptic*>(n)) {
            ++c.meshes;
            c.vertices += m->getMesh()->getNumVertices();
            c.triangles += m->getMesh()->getNumTriPolys();
        } else if (dynamic_cast<const hpsCube*>(n)) {
            ++c.boxes;
        } else if (dynamic_cast<const hpsSphere*>(n)) {
            ++c.spheres;
        } else if (dynamic_cast<const hpsCone*>(n)) {
            ++c.cones;
        } else if (dynamic_cast<const hpsCylinder*>(n)) {
            ++c.cylinders;
        } else {
            // A node of any other class still adds to nodes and maxDepth, but nothing below it is
            // visited.
            ++c.others;
        }
    }
    return c;
}

namespace {

// Points standard output and standard error at /dev/null for its lifetime.
class Silence {
public:
    Silence() {
        // Text buffered before the silence must reach the real streams now, or it would be flushed
        // into /dev/null later.
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        const int null = open("/dev/null", O_WRONLY);
        for (int i = 0; i < 2; ++i) {
            // Index 0 holds descriptor 1 (output), index 1 holds descriptor 2 (errors). A failed
            // dup leaves -1, which the destructor skips.
            saved_[i] = dup(i + 1);
            if (null >= 0) dup2(null, i + 1);
        }
        // The copies made by dup2 keep /dev/null open.
        if (null >= 0) close(null);
    }
    ~Silence() {
        // Flushed while the descriptors still point at /dev/null, so what was buffered during the
        // silence does not surface after the restore.
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        for (int i = 0; i < 2; ++i) {
            if (saved_[i] >= 0) {
                dup2(saved_[i], i + 1);
                close(saved_[i]);
            }
        }
    }
    // A copy would restore and close the same saved descriptors a second time.
    Silence(const Silence&) = delete;
    Silence& operator=(const Silence&) = delete;

private:
    int saved_[2] = {-1, -1};
};

} // namespace

Outcome readQuietly(const std::string& path, unsigned options) {
    Outcome o;
    {
        // The inner scope restores the console as soon as the read returns, before the records are
        // collected.
        Silence quiet;
        o.root.reset(hpsReadVRMLFileWithOptions(path.c_str(), options));
    }
    while (hpsVRMLGetNumErrors() > 0) o.errors.push_back(hpsVRMLPopEarliestError());
    // With several syntax errors the last one's line stays; with none the line stays 0.
    for (const hpsVRMLError& e : o.errors)
        if (e.GetError() == hps_VET_SyntaxError) o.syntaxErrorLine = e.GetLine();
    o.census = census(o.root.get());
    return o;
}

// The root alone decides: a file that reads with error records is still "read".
std::string outcomeText(const Outcome& o) {
    if (o.root) return "read";
    return "syntax:" + std::to_string(o.syntaxErrorLine);
}

// A vector searched linearly keeps the order of first appearance, which a map would lose. Kinds A,
// B, A give "A:2 B:1".
std::string errorText(const std::vector<hpsVRMLError>& errors) {
    std::vector<std::pair<std::string, int>> counts;
    for (const hpsVRMLError& e : errors) {
        std::string name = hpsVRMLGetErrorTypeName(e.GetError());
        if (name.compare(0, 8, "hps_VET_") == 0) name.erase(0, 8);
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == name; });
        if (it == counts.end()) counts.emplace_back(name, 1);
        else ++it->second;
    }
    if (counts.empty()) return "-";
    std::string text;
    for (const auto& [name, n] : counts) {
        if (!text.empty()) text += ' ';
        text += name + ":" + std::to_string(n);
    }
    return text;
}

// Twelve tab-separated columns, in the order tableRow writes them. A change to one needs the same
// change in the other.
const char* tableHeader() {
    return "file\toutcome\tseparators\tboxes\tspheres\tcones\tcylinders\tmeshes\tvertices\ttriangles\terrors"
           "\textended: outcome separators/primitives/meshes/triangles errors";
}

std::string tableRow(const std::string& file, const Outcome& o, const Outcome& extended) {
    const Census& c = o.census;
    const Census& x = extended.census;
    std::ostringstream row;
    // The last column packs the extended read with blanks and slashes: 3 separators, 2 primitives
    // and 1 mesh of 12 triangles without records give "read 3/2/1/12 -".
    row << file << '\t' << outcomeText(o) << '\t' << c.separators << '\t' << c.boxes << '\t' << c.spheres
        << '\t' << c.cones << '\t' << c.cylinders << '\t' << c.meshes << '\t' << c.vertices << '\t'
        << c.triangles << '\t' << errorText(o.errors) << '\t' << outcomeText(extended) << ' ' << x.separators
        << '/' << x.boxes + x.spheres + x.cones + x.cylinders << '/' << x.meshes << '/' << x.triangles << ' '
        << errorText(extended.errors);
    return row.str();
}

std::vector<std::string> corpusFiles(const std::string& corpusDir) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code ec;
    // A missing directory gives an empty list, which the corpus test takes as a reason to skip.
    if (!fs::is_directory(corpusDir, ec)) return files;
    for (fs::recursive_directory_iterator it(corpusDir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string rel = fs::relative(it->path(), corpusDir, ec).generic_string();
        // rel is the whole relative path, so only the two files at the top are left out; a
        // README.md in a subdirectory is listed.
        if (rel == "README.md" || rel == "MANIFEST.tsv") continue;
        files.push_back(rel);
    }
    // Directory iteration has no fixed order; sorting keeps the list the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace hpscorpus
