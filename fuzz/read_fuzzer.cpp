// libFuzzer target: any bytes, read as a VRML file, must come back as a scene
// or as a syntax error, never as a crash, a leak, a hang or undefined
// behaviour.
//
// One run: the bytes go into a file of the fuzzer's own directory (in memory
// where /dev/shm is) that is read through the public entry point, so the
// fopen, the mapping (or the block reads) and gzip detection are the ones an
// application gets.  Beside it lie the small files of fuzz/inlined (a plain
// scene, a Switch, a PROTO, a non-uniform Transform, one that inlines the
// others), copied there at start, so that an Inline of the input names files
// that exist; the seeds and the dictionary name them.  For half of the inputs
// that read splits its number lists between threads in chunks of a few bytes
// or kilobytes.
// The same bytes are read a second time cut
// into small blocks (so that tokens straddle every kind of buffer end), some
// runs also without the scanner's hand-written matchers or without the runs
// of list elements (half of the inputs with hps_VRO_Protos, both times): the
// outcome, error records and every value of the scene
// included, must not change.  The scene is walked (every node, vertex,
// triangle and normal property is touched, every transform composed; the mesh
// origin list must name its meshes), cloned,
// searched by name and written; the written text is read again, and unless the
// scene holds numbers that VRML cannot spell (inf, nan) or nests deeper than
// the parser accepts, the second scene must hold the same nodes, vertices and
// triangles as the first.  Then everything is freed, the reader's builder
// included.
//
// An extended read follows, with any set of the option bits (hps_VRO_Protos
// as the first read has it; Polygons, Grids, Inline, ExactTransforms,
// Choices, Ccw and SingleThread as the input picks them).
//
// Memory runs out too: for some inputs the first read is made again with one
// allocation of global operator new failing (chosen by the input among those
// that read made), and for half of them the extended read likewise, inlined
// files included; each must then end as running out of memory does, with no
// scene and an "out of memory" record after those made before the
// failure.  scripts/fuzz.sh
// also caps single allocations (-malloc_limit_mb).  HPS_FUZZ_FAIL_ALLOCATIONS=0
// leaves the failing reads out.
//
// The reader prints warnings on both console streams; they are dropped here
// (HPS_FUZZ_VERBOSE=1 keeps them when a finding is replayed by hand).
#include <hpsVRML.h>

#include "builder/SceneBuilder.h"
#include "writer/LineWriter.h"
#include "writer/Writer.h"
#include "parser/Parser.h"
#include "base/ErrorList.h"
#include "base/Messages.h"
#include "base/ReadBudget.h"
#include "scanner/ScannerTesting.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <tuple>
#include <vector>

// Global operator new with a countdown: when armed, the n-th allocation
// fails, as when memory runs out, and only it.  Blocks come from malloc, so
// the sanitizers still see every one.
namespace {
// Atomic: the list threads allocate too.
std::atomic<std::size_t> gAllocations{0};
std::atomic<std::size_t> gFailCountdown{0};
bool gFailAllocations = true; // HPS_FUZZ_FAIL_ALLOCATIONS=0 turns it off

void* allocate(std::size_t size) {
    ++gAllocations;
    std::size_t left = gFailCountdown.load();
    while (left && !gFailCountdown.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 1) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* allocateOrNull(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// A sink that accepts everything, so the console streams stay good (their
// state is part of what the library sees) while writing nothing.
class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

NullBuffer gNull;

// A file the fuzzer writes and the path that opens it by name: anonymous and
// in memory, or a named file of the fuzzer's directory.
struct ScratchFile {
    int fd = -1;
    std::string path;

    static ScratchFile* anonymous(const char* name) {
        auto* file = new ScratchFile;
        file->fd = memfd_create(name, 0);
        if (file->fd < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        file->path = "/proc/self/fd/" + std::to_string(file->fd);
        return file;
    }

    static ScratchFile* named(const std::string& path) {
        auto* file = new ScratchFile;
        file->fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (file->fd < 0) {
            std::perror(path.c_str());
            std::abort();
        }
        file->path = path;
        return file;
    }

    void replace(const uint8_t* data, size_t size) {
        if (ftruncate(fd, 0) != 0) std::abort();
        size_t done = 0;
        while (done < size) {
            const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) std::abort();
            done += static_cast<size_t>(n);
        }
    }

    std::string contents() const {
        std::string text;
        char block[1 << 16];
        off_t at = 0;
        for (;;) {
            const ssize_t n = pread(fd, block, sizeof block, at);
            if (n <= 0) break;
            text.append(block, static_cast<size_t>(n));
            at += n;
        }
        return text;
    }
};

bool gVerbose = false;
// A copy of standard error taken before libFuzzer closes it (-close_fd_mask).
int gReportFd = 2;

[[noreturn]] void fail(const char* what, int line) {
    dprintf(gReportFd, "hps_read_fuzzer: check failed on line %d: %s\n", line, what);
    std::abort();
}

#define HPS_CHECK(cond)                      \
    do {                                     \
        if (!(cond)) fail(#cond, __LINE__); \
    } while (0)

ScratchFile* gInput = nullptr;
ScratchFile* gOutput = nullptr;
ScratchFile* gReport = nullptr;

struct Census {
    long separators = 0, boxes = 0, spheres = 0, cones = 0, cylinders = 0, meshes = 0, others = 0;
    long vertices = 0, triangles = 0, normals = 0;
    int maxDepth = 0;
    double writtenBytes = 0; // about what the writer will write
    const hpsNode* firstNamed = nullptr;
    double checksum = 0; // keeps the reads of the walk from being optimised away

    bool sameShape(const Census& o) const {
        return separators == o.separators && boxes == o.boxes && spheres == o.spheres && cones == o.cones &&
               cylinders == o.cylinders && meshes == o.meshes && others == o.others && vertices == o.vertices &&
               triangles == o.triangles;
    }
    // The same shape and the same values: every number the walk read went
    // into the checksum in the same order, so equal scenes give equal bits.
    bool sameContent(const Census& o) const {
        return sameShape(o) && normals == o.normals && std::memcmp(&checksum, &o.checksum, sizeof checksum) == 0;
    }
};

void visitMesh(const hpsTriPolyMesh& mesh, Census& c) {
    const int nv = mesh.getNumVertices();
    for (int i = 0; i < nv; ++i) {
        const hpsVertex* v = mesh.getVertex(i);
        c.checksum += v->x + 3 * v->y + 7 * v->z + v->getId();
        HPS_CHECK(mesh.findVertex(v->getId()) == v); // ids must name their vertex
    }
    const int nt = mesh.getNumTriPolys();
    const int kind = hpsNormalPolyProperty::s_Id;
    for (int i = 0; i < nt; ++i) {
        const hpsTriPoly* t = mesh.getTriPoly(i);
        for (int k = 0; k < 3; ++k) c.checksum += t->getVertex(k)->y;
        const hpsPolyPropertyContainer& p = t->getPropertyContainer();
        const hpsPolyProperty* props[4] = {p.getPropertyV1(kind), p.getPropertyV2(kind), p.getPropertyV3(kind),
                                           p.getPropertyPoly(kind)};
        for (const hpsPolyProperty* prop : props) {
            hpsPoint n;
            if (prop && prop->getPoint3DValue(n)) {
                ++c.normals;
                c.checksum += n.x + 3 * n.y + 7 * n.z;
            }
        }
    }
    c.vertices += nv;
    c.triangles += nt;
    hpsPoint lo, hi;
    if (mesh.getBounds(lo, hi)) c.checksum += static_cast<double>(mesh.trianglesNear(lo, hi).size());
}

// Pre-order walk with a heap stack, as deep as the scene is.
Census walk(hpsSeparator* root) {
    Census c;
    struct Item {
        hpsNode* node;
        int depth;
    };
    std::vector<Item> stack{{root, 0}};
    while (!stack.empty()) {
        const Item it = stack.back();
        stack.pop_back();
        hpsNode* n = it.node;
        if (it.depth > c.maxDepth) c.maxDepth = it.depth;
        // Each line is indented by eight blanks per level of separators.
        double lines = 8;
        if (auto* m = dynamic_cast<hpsTriPolyMeshHaptic*>(n))
            lines = 16 + m->getMesh()->getNumVertices() + 5.0 * m->getMesh()->getNumTriPolys();
        c.writtenBytes += lines * (8.0 * it.depth + 40);
        if (!c.firstNamed && !n->getName().empty()) c.firstNamed = n;
        if (hpsTransform* t = n->AsTransform()) {
            c.checksum += t->getCumulativeTransform().m[0][3];
            hpsPoint angles;
            t->getRotationAngles(angles);
            c.checksum += angles.x;
        }
        if (auto* sep = dynamic_cast<hpsSeparator*>(n)) {
            ++c.separators;
            for (int i = sep->getNumChildren() - 1; i >= 0; --i) {
                hpsTransform* child = sep->getChild(i);
                HPS_CHECK(child && child->getParent() == sep); // the tree must hold together
                stack.push_back({child, it.depth + 1});
            }
        } else if (auto* m = dynamic_cast<hpsTriPolyMeshHaptic*>(n)) {
            ++c.meshes;
            visitMesh(*m->getMesh(), c);
        } else if (auto* b = dynamic_cast<hpsCube*>(n)) {
            ++c.boxes;
            c.checksum += b->getWidth() + b->getBoundingRadius();
        } else if (auto* s = dynamic_cast<hpsSphere*>(n)) {
            ++c.spheres;
            c.checksum += s->radius;
        } else if (auto* k = dynamic_cast<hpsCone*>(n)) {
            ++c.cones;
            c.checksum += k->height;
        } else if (auto* y = dynamic_cast<hpsCylinder*>(n)) {
            ++c.cylinders;
            c.checksum += y->radius;
        } else {
            ++c.others;
        }
    }
    return c;
}

// The writer spells numbers with the stream's default format, so an infinite
// or undefined value comes out as a word that no VRML reader takes.
bool spellsNonFinite(const std::string& text) {
    return text.find("inf") != std::string::npos || text.find("nan") != std::string::npos;
}

// Whether the scene holds a number that the writer refuses (infinite or
// NaN): written to a string stream, which cannot fail, the write stops only
// for such a number.
bool writerRefuses(const hpsSeparator* root) {
    std::ostringstream text;
    hpsvrml::LineWriter out(text);
    const int level = hpsvrml::indentLevel;
    hpsvrml::writeChildren(out, root);
    hpsvrml::indentLevel = level;
    return !out.ok();
}

// The writer indents every line by its depth, so a scene that copies made
// deep can take gigabytes to write.  That is the format, not a fault; such a
// scene is not written here.
constexpr double kLargestWrite = 256.0 * 1024 * 1024;

// Nesting that the second read may reject: the writer puts each separator in a
// Transform inside "children [ ]", and the parser's stack allows a few hundred
// of those.
constexpr int kSafeRereadDepth = 100;

using Record = std::tuple<int, int, std::string>; // kind, line, message

struct Read {
    hpsSeparator* root = nullptr;
    std::vector<Record> records; // the error list, which is left empty
};

// True when the read ended past its output budget (base/ReadBudget.h).
bool endedPastBudget(const Read& r) {
    return !r.records.empty() && std::get<0>(r.records.back()) == hps_VET_SyntaxError &&
           std::get<2>(r.records.back()).find(hpsvrml::msg::PastBudget) != std::string::npos;
}

// `options`: the read options.  `failAt`: the allocation of the read (1 for
// the first) that fails, 0 for none; it is disarmed before the records are
// taken.  Whether it failed comes back in `failed`.
Read readFile(const std::string& path, unsigned options = hps_VRO_Default, std::size_t failAt = 0,
              bool* failed = nullptr) {
    Read r;
    gFailCountdown = failAt;
    r.root = hpsReadVRMLFileWithOptions(path.c_str(), options);
    if (failed) *failed = failAt && gFailCountdown == 0;
    gFailCountdown = 0;
    const int n = hpsVRMLGetNumErrors();
    for (int i = 0; i < n; ++i) {
        const hpsVRMLError e = hpsVRMLPopEarliestError();
        // Every record has a message ("" at the least).  Checked here, not
        // by a stand-in text: "(null)" is a token a file may hold.
        HPS_CHECK(e.GetMSG() != nullptr);
        r.records.emplace_back(e.GetError(), e.GetLine(), e.GetMSG() ? e.GetMSG() : "");
    }
    return r;
}

// The error report of a read, written through the API, must hold exactly the
// records of the list.  They are put back first: the list was emptied.
void checkErrorReport(const Read& r) {
    std::string expected = "HAPTOS VRML2 Parser Errors:\n";
    for (const Record& rec : r.records) {
        const auto kind = static_cast<hpsVRMLErrorType>(std::get<0>(rec));
        hpsvrml::recordError(kind, std::get<1>(rec), std::get<2>(rec).c_str());
        expected += std::string(hpsVRMLGetErrorTypeName(kind)) + ":" + std::get<2>(rec) + " on line " +
                    std::to_string(std::get<1>(rec)) + "\n";
    }
    HPS_CHECK(hpsVRMLWriteErrorsToFile(gReport->path.c_str()) == 1);
    HPS_CHECK(hpsVRMLGetNumErrors() == 0);
    HPS_CHECK(gReport->contents() == expected);
}

void checkRecords(const Read& r) {
    if (!r.root) {
        // Only a syntax error loses the scene, and it is always recorded.
        HPS_CHECK(!r.records.empty() && std::get<0>(r.records.back()) == hps_VET_SyntaxError);
    }
    for (const Record& rec : r.records) {
        const int kind = std::get<0>(rec);
        HPS_CHECK(kind >= hps_VET_NoFile && kind <= hps_VET_InvalidHeader);
    }
}

// The mesh origin list of the read just made names each mesh of its scene
// once, with counts that add up to the mesh's triangles; a read without a
// scene leaves it empty.
void checkMeshOrigins(hpsSeparator* root) {
    const int count = hpsVRMLGetNumMeshOrigins();
    if (!root) {
        HPS_CHECK(count == 0);
        return;
    }
    std::vector<const hpsTriPolyMeshHaptic*> meshes;
    std::vector<hpsNode*> stack{root};
    while (!stack.empty()) {
        hpsNode* n = stack.back();
        stack.pop_back();
        if (auto* m = dynamic_cast<const hpsTriPolyMeshHaptic*>(n)) meshes.push_back(m);
        if (auto* sep = dynamic_cast<hpsSeparator*>(n))
            for (int i = 0; i < sep->getNumChildren(); ++i) stack.push_back(sep->getChild(i));
    }
    std::sort(meshes.begin(), meshes.end());
    std::vector<const hpsTriPolyMeshHaptic*> named;
    for (int i = 0; i < count; ++i) {
        const hpsVRMLMeshOrigin o = hpsVRMLGetMeshOrigin(i);
        HPS_CHECK(std::binary_search(meshes.begin(), meshes.end(), o.shape)); // before o.shape is read
        HPS_CHECK(o.triangleFaces >= 0 && o.polygons >= 0 && o.grids >= 0 && o.primitives >= 0 &&
                  o.inlineDepth >= 0);
        HPS_CHECK(o.triangleFaces + o.polygons + o.grids + o.primitives == o.shape->getMesh()->getNumTriPolys());
        named.push_back(o.shape);
    }
    std::sort(named.begin(), named.end());
    HPS_CHECK(named == meshes); // each once, none left out
}

// The fuzzer's own directory: the input file and the files of fuzz/inlined
// beside it.  One per process (each -fork worker makes its own), in memory
// where /dev/shm is, removed at exit.
std::string gDirectory;

void removeDirectory() {
    std::error_code ec;
    if (!gDirectory.empty()) std::filesystem::remove_all(gDirectory, ec);
}

std::string makeDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
    std::string pattern = base + "/hps-fuzz-XXXXXX";
    if (!mkdtemp(&pattern[0])) {
        std::perror(pattern.c_str());
        std::abort();
    }
    return pattern;
}

// Copies the files an input may inline next to where it will lie.  Without
// them (the fuzzer moved away from its sources) the Inlines find nothing,
// which is fuzzed too, and said once.
void copyInlinedFiles(const std::string& directory) {
    std::error_code ec;
    int copied = 0;
    for (const auto& entry : std::filesystem::directory_iterator(HPS_FUZZ_INLINED_DIR, ec)) {
        if (entry.path().extension() != ".wrl") continue;
        std::filesystem::copy_file(entry.path(), directory + "/" + entry.path().filename().string(), ec);
        if (!ec) ++copied;
    }
    if (copied == 0) dprintf(gReportFd, "hps_read_fuzzer: no inlined files found in %s\n", HPS_FUZZ_INLINED_DIR);
}

// The bits of the extended read, hps_VRO_Protos aside (the first read has it
// for half of the inputs, and the extended read then too).
constexpr unsigned kExtendedBits = hps_VRO_Polygons | hps_VRO_Grids | hps_VRO_Inline | hps_VRO_ExactTransforms |
                                   hps_VRO_Choices | hps_VRO_Ccw | hps_VRO_SingleThread;

// A second hash of the input, whose bits do not follow those of the first
// (which pick the blocks, the list chunks and the first failing allocation).
std::size_t mixed(std::size_t hash) {
    std::uint64_t z = static_cast<std::uint64_t>(hash) + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return static_cast<std::size_t>(z ^ (z >> 31));
}

// Block sizes for the second read, chosen by the input so that each input
// always gets the same one.  Each block end makes the scanner match the
// current token again from its start, so the tiniest blocks are kept for
// short inputs, where they cost little.
constexpr std::size_t kTinyBlocks[] = {1, 2, 3, 5, 7, 16, 61, 4096};
constexpr std::size_t kSmallBlocks[] = {61, 97, 257, 4096};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* verbose = std::getenv("HPS_FUZZ_VERBOSE");
    gVerbose = verbose && std::strcmp(verbose, "1") == 0;
    const char* fail = std::getenv("HPS_FUZZ_FAIL_ALLOCATIONS");
    gFailAllocations = !fail || std::strcmp(fail, "0") != 0;
    gReportFd = dup(STDERR_FILENO);
    if (gReportFd < 0) gReportFd = STDERR_FILENO;
    if (!gVerbose) {
        std::fflush(stdout);
        if (std::FILE* devnull = std::fopen("/dev/null", "w")) {
            dup2(fileno(devnull), STDOUT_FILENO); // bytes echoed by the scanner
            std::fclose(devnull);
        }
        std::cout.rdbuf(&gNull);
        std::cerr.rdbuf(&gNull);
    }
    // Copies made by USE may cost at most this much in one read (the library
    // allows 32 times more): enough to reach every path, small enough that a
    // run stays within the fuzzer's memory and time limits.  The regression
    // test reads kept inputs with the same limit.
    hpsvrml::setUseCopyLimit(std::size_t(1) << 18);
    // The same for the triangles a read may build (the library's floor is
    // 16 times this): an Extrusion or a doubling USE of a squashed Sphere
    // reaches the budget in a few hundred bytes.
    hpsvrml::setBudgetFigure(hpsvrml::Budgeted::Triangles,
                             {std::size_t(1) << 18, hpsvrml::kBudgetFigures[0].perInputByte});
    gDirectory = makeDirectory();
    std::atexit(removeDirectory);
    copyInlinedFiles(gDirectory);
    gInput = ScratchFile::named(gDirectory + "/input.wrl");
    gOutput = ScratchFile::anonymous("hps-fuzz-out");
    gReport = ScratchFile::anonymous("hps-fuzz-report");
    return 0;
}

// A read in which the n-th allocation fails: no scene and only the out of
// memory record, or, when the read made fewer allocations, the outcome of a
// read with memory to spare.
void checkFailedAllocation(const std::string& path, unsigned options, std::size_t n, const Read& whole) {
    bool failed = false;
    Read r = readFile(path, options, n, &failed);
    if (failed) {
        if (gVerbose) {
            for (const Record& rec : whole.records)
                std::fprintf(stderr, "  with memory to spare: %s line %d [%s]\n",
                             hpsVRMLGetErrorTypeName(static_cast<hpsVRMLErrorType>(std::get<0>(rec))),
                             std::get<1>(rec), std::get<2>(rec).c_str());
            for (const Record& rec : r.records)
                std::fprintf(stderr, "  allocation %zu: %s line %d [%s]\n", n,
                             hpsVRMLGetErrorTypeName(static_cast<hpsVRMLErrorType>(std::get<0>(rec))),
                             std::get<1>(rec), std::get<2>(rec).c_str());
        }
        // The records before the failure stay, as before a syntax error;
        // the last one says why the read ended (compressed input that cannot
        // be inflated for want of memory says so in its own words).
        HPS_CHECK(!r.root);
        HPS_CHECK(hpsVRMLGetNumMeshOrigins() == 0);
        HPS_CHECK(!r.records.empty() && std::get<0>(r.records.back()) == hps_VET_SyntaxError &&
                  (std::get<2>(r.records.back()) == "out of memory" ||
                   std::get<2>(r.records.back()) == "not enough memory to decompress the file"));
        HPS_CHECK(r.records.size() <= whole.records.size() + 1 &&
                  std::equal(r.records.begin(), r.records.end() - 1, whole.records.begin()));
    } else {
        HPS_CHECK(r.records == whole.records && !r.root == !whole.root);
    }
    delete r.root;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gInput->replace(data, size);
    // Half of the inputs are read with their prototypes expanded, the other
    // half by default; both reads of an input use the same options.
    std::size_t hash = size;
    for (size_t i = 0; i < size && i < 64; ++i) hash = hash * 31 + data[i];
    const unsigned options = (hash >> 7) % 2 ? hps_VRO_Protos : hps_VRO_Default;
    gAllocations = 0;
    // Half of the first reads split their number lists between threads in
    // chunks of a few bytes, or of enough for several runs of elements (which
    // are then handed on in place); the second read, in blocks, never does,
    // and must come to the same.
    static const std::size_t kListChunks[] = {1, 2, 3, 5, 8, 13, 21, 64, 256, 4096, 20000};
    if ((hash >> 9) % 2)
        hpsvrml::setScannerListSplit(kListChunks[(hash >> 10) % (sizeof kListChunks / sizeof kListChunks[0])]);
    Read first = readFile(gInput->path, options);
    hpsvrml::setScannerListSplit(0);
    const std::size_t firstAllocations = gAllocations;
    checkMeshOrigins(first.root);
    checkRecords(first);
    checkErrorReport(first);

    // The same bytes in small blocks, perhaps without the hand-written
    // matchers, or with them but without the runs of list elements.
    hpsvrml::setScannerReadLimit(size <= 4096 ? kTinyBlocks[hash % (sizeof kTinyBlocks / sizeof kTinyBlocks[0])]
                                              : kSmallBlocks[hash % (sizeof kSmallBlocks / sizeof kSmallBlocks[0])]);
    const std::size_t mode = (hash >> 3) % 3;
    hpsvrml::setScannerFastPaths(mode != 1);
    hpsvrml::setParserElementRuns(mode != 2);
    Read second = readFile(gInput->path, options);
    hpsvrml::setScannerReadLimit(0);
    hpsvrml::setScannerFastPaths(true);
    hpsvrml::setParserElementRuns(true);
    // One input in four also runs out of memory, at an allocation it chooses.
    if (gFailAllocations && (hash >> 5) % 4 == 0 && firstAllocations > 0)
        checkFailedAllocation(gInput->path, options, 1 + (hash >> 7) % firstAllocations, first);
    if (first.records != second.records || !first.root != !second.root) {
        if (gVerbose) {
            for (const Read* r : {&first, &second}) {
                std::fprintf(stderr, "read %s:\n", r == &first ? "whole" : "in small blocks");
                for (const Record& rec : r->records)
                    std::fprintf(stderr, "  %s line %d [%s]\n",
                                 hpsVRMLGetErrorTypeName(static_cast<hpsVRMLErrorType>(std::get<0>(rec))),
                                 std::get<1>(rec), std::get<2>(rec).c_str());
            }
        }
        fail("the same outcome in small blocks", __LINE__);
    }
    if (second.root) {
        HPS_CHECK(walk(second.root).sameContent(walk(first.root)));
        delete second.root;
    }

    // An extended read, with option bits that a second hash of the input
    // picks (never none) beside the first read's own: polygons, grids and
    // Inline parse as that read does, so it fails exactly when that one
    // fails, and its records hold to the same rules.  With hps_VRO_Inline an
    // Inline names the files beside the input, or any local file; a file that
    // cannot be read as VRML ends its own read only.  Half of these reads are
    // made again with an allocation failing, wherever it falls: in the
    // holding file, an inlined one, a graft, the bake.
    const std::size_t picks = mixed(hash);
    unsigned extended = static_cast<unsigned>(picks) & kExtendedBits;
    if (!extended) extended = hps_VRO_Polygons | hps_VRO_Grids;
    gAllocations = 0;
    Read wide = readFile(gInput->path, extended | options);
    const std::size_t wideAllocations = gAllocations;
    checkRecords(wide);
    checkMeshOrigins(wide.root);
    // The extended read may also end past its budget, which the default
    // read, building less, stays within.
    HPS_CHECK(!wide.root == !first.root || (!wide.root && endedPastBudget(wide)));
    if (wide.root) walk(wide.root);
    if (gFailAllocations && (picks >> 8) % 2 == 0 && wideAllocations > 0)
        checkFailedAllocation(gInput->path, extended | options, 1 + (picks >> 9) % wideAllocations, wide);
    delete wide.root;

    if (hpsSeparator* root = first.root) {
        const Census census = walk(root);
        HPS_CHECK(!census.firstNamed || root->getByName(census.firstNamed->getName()));

        hpsNode* copy = root->Clone();
        auto* copySep = copy ? dynamic_cast<hpsSeparator*>(copy) : nullptr;
        HPS_CHECK(copySep && walk(copySep).sameShape(census));
        delete copy;

        if (census.writtenBytes > kLargestWrite) {
            delete root;
            hpsReadVRMLFile(nullptr);
            return 0;
        }
        if (hpsWriteBogusVRMLFile(gOutput->path.c_str(), root) != 1) {
            // Only a number that no reader could read back stops a write
            // that has room.
            HPS_CHECK(writerRefuses(root));
            delete root;
            hpsReadVRMLFile(nullptr);
            return 0;
        }
        Read again = readFile(gOutput->path);
        const bool comparable = census.maxDepth <= kSafeRereadDepth && !spellsNonFinite(gOutput->contents());
        if (comparable) {
            // The writer's own output reads back with every node; the root's
            // own transform and name are not written.  The only records it
            // may leave: the writer puts commas between the numbers of a
            // normal vector ("0, 0, 1,"), which a vector's conversion does not
            // read past, so each normal is a conversion failure.
            HPS_CHECK(again.root);
            for (const Record& rec : again.records) HPS_CHECK(std::get<0>(rec) == hps_VET_FieldConversionFailure);
            HPS_CHECK(walk(again.root).sameShape(census));
        }
        delete again.root;
        delete root;
    }
    hpsReadVRMLFile(nullptr); // releases the builder and empties the list
    return 0;
}
