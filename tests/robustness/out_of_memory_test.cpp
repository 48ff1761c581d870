// Running out of memory in the middle of a read, wherever the allocation
// fails (builder, host, error list): the read ends as the out-of-memory
// ending does, with a null scene and an "out of memory" record last, never
// as a success with part of the scene missing.  The global operator new of
// this executable (tests/host/AllocationCounter.cpp) fails the n-th request,
// and the sweep goes over n from the first allocation of a read to its last.
// Under AddressSanitizer the host allocates every node by itself (no pools),
// so the sweep reaches the node allocations too, and the leak check sees
// what a failed read leaves behind, the parser's heap stack included.
// A row per read option, each with an input that makes that option work
// (Inline and EXTERNPROTO rows with the file they name), and one with every
// option at once; the records made before the failure must read as the
// whole read's first ones do.
#include <hpsVRML.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include "host/AllocationCounter.h"

namespace {

const std::string kHeader = "#VRML V2.0 utf8\n";

std::string manySmallNodes() {
    std::string text = kHeader + "WorldInfo { title \"small nodes\" }\n";
    for (int i = 0; i < 150; ++i) text += "Group { }\n";
    text += "DEF T Transform { translation 1 2 3 children [ Shape { geometry Box { } } "
            "Shape { geometry Sphere { radius 2 } } ] }\n"
            "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] }\n"
            " normal Normal { vector [ 0 0 1 ] } normalPerVertex FALSE\n"
            " coordIndex [ 0 1 2 -1 1 3 2 -1 ] normalIndex [ 0 -1 0 ] } }\n"
            "Transform { scale 1 2 3 }\n" // a record, whose message is copied twice
            "USE T\nCollision { proxy Shape { geometry Cone { } } children [ USE T ] }\n";
    for (int i = 0; i < 150; ++i) text += "Group { }\n";
    return text;
}

// Non-uniform scales over meshes with normals of both kinds (the table, and
// per triangle from polygons), primitives that stay and that become meshes,
// and USE copies of them: the bake at the end of the read allocates too.
std::string distortedShapes() {
    std::string text = kHeader;
    text += "DEF S Transform { scale 1 2 3 scaleOrientation 0 1 0 0.5 children [\n"
            " Shape { geometry Box { } } Shape { geometry Sphere { } } Shape { geometry Cylinder { } }\n"
            " Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
            "  normal Normal { vector [ 0 0 1, 0 1 0 ] } coordIndex [ 0 1 2 3 -1 0 1 2 -1 ]\n"
            "  normalIndex [ 0 0 0 0 -1 1 1 1 -1 ] } } ] }\n"
            "Transform { scale 2 1 1 children [ USE S Shape { geometry Box { } } ] }\n";
    for (int i = 0; i < 50; ++i) text += "Group { }\n";
    return text;
}

// Faces of four to six corners, one of them concave, with a normal per face,
// and a USE copy of their shape: each face is cut into triangles.
std::string polygonFaces() {
    std::string text = kHeader;
    text += "DEF P Shape { geometry IndexedFaceSet {\n"
            " coord Coordinate { point [ 0 0 0, 2 0 0, 2 2 0, 1 1 0, 0 2 0, 0 0 1, 2 0 1 ] }\n"
            " coordIndex [ 0 1 2 3 4 -1 0 1 6 5 -1 4 3 2 -1 1 2 3 4 0 6 -1 ]\n"
            " normal Normal { vector [ 0 0 1, 0 1 0 ] } normalPerVertex FALSE normalIndex [ 0 1 0 1 ] } }\n"
            "Transform { translation 3 0 0 children USE P }\n";
    for (int i = 0; i < 50; ++i) text += "Group { }\n";
    return text;
}

// ElevationGrids and Extrusions, default and shaped (caps, spine, scale,
// orientation), and a copy of one.
std::string gridsAndExtrusions() {
    std::string text = kHeader;
    text += "Shape { geometry ElevationGrid { xDimension 4 zDimension 3 xSpacing 0.5\n"
            " height [ 0 1 0 1, 1 2 1 2, 0 1 0 1 ] } }\n"
            "DEF E Shape { geometry Extrusion { } }\n"
            "Shape { geometry Extrusion { crossSection [ 0 0, 1 0, 1 1, 0 1, 0 0 ]\n"
            " spine [ 0 0 0, 0 1 0, 1 2 0 ] scale [ 1 1, 0.5 0.5, 2 1 ] orientation [ 0 1 0 0.3 ] } }\n"
            "Transform { translation 0 3 0 children USE E }\n";
    for (int i = 0; i < 50; ++i) text += "Group { }\n";
    return text;
}

// Faces wound clockwise (ccw FALSE) with normals at their corners, beside
// faces wound the usual way: the first are turned over.
std::string clockwiseFaces() {
    std::string text = kHeader;
    for (const char* ccw : {"FALSE", "TRUE", "FALSE"})
        text += std::string("Shape { geometry IndexedFaceSet { ccw ") + ccw +
                "\n coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] } coordIndex [ 0 1 2 -1 0 2 3 -1 ]\n"
                " normal Normal { vector [ 0 0 1, 0 0 -1 ] } normalIndex [ 0 0 0 -1 1 1 1 -1 ] } }\n";
    for (int i = 0; i < 50; ++i) text += "Group { }\n";
    return text;
}

// Prototypes declared in the file and one from the file CHILD stands for
// (EXTERNPROTO), instances of each with and without values of their own,
// nested in one another: the expansion allocates as it goes.
std::string prototypes() {
    std::string text = kHeader;
    text += "PROTO Brick [ field SFVec3f size 1 1 1 exposedField MFNode kids [ ] ] {\n"
            " Transform { children [ Shape { geometry Box { size IS size } } Group { children IS kids } ] } }\n"
            "PROTO Wall [ field SFFloat h 2 ] { Transform { scale 1 1 1 children Brick { size 4 2 1 } } }\n"
            "EXTERNPROTO Ball [ field SFFloat r ] \"CHILD#Ball\"\n"
            "Brick { } Brick { size 2 1 1 kids [ Ball { r 3 } Wall { } ] }\nWall { h 4 }\n";
    for (int i = 0; i < 20; ++i) text += "Ball { }\n";
    return text;
}
std::string prototypeLibrary() {
    return kHeader + "PROTO Ball [ field SFFloat r 0.5 ] { Shape { geometry Sphere { radius IS r } } }\n";
}

// Lists of more than a megabyte, of points and of indices (the read
// converts such lists on threads of its own unless told not to), in a shape
// that keeps few of their numbers.
std::string longLists() {
    std::string text = kHeader + "Shape { geometry IndexedLineSet { coord Coordinate { point [\n";
    for (int i = 0; i < 150000; ++i) text += "0 1 2,\n";
    text += "] }\n coordIndex [\n";
    for (int i = 0; i < 150000; ++i) text += "0 1 -1\n";
    text += "] } }\nShape { geometry Box { } }\n";
    return text;
}

// Every kind of node the extended read treats, for a read with every bit:
// a prototype, an Inline of the file CHILD stands for (which inlines
// itself, a cycle, and holds the same kinds again), a Switch, polygons,
// grids, clockwise faces and a non-uniform scale over them.
std::string everything() {
    return kHeader + "PROTO Brick [ field SFVec3f size 1 1 1 ] { Shape { geometry Box { size IS size } } }\n" +
           "DEF S Transform { scale 1 2 3 children [ Brick { size 2 1 1 } Inline { url \"CHILD\" } ] }\n" +
           "Switch { whichChoice 1 choice [ Group { } USE S ] }\n" + polygonFaces().substr(kHeader.size()) +
           gridsAndExtrusions().substr(kHeader.size()) + clockwiseFaces().substr(kHeader.size());
}
std::string everythingChild() {
    return kHeader + "Inline { url \"CHILD\" }\n" +
           "Transform { scale 2 1 1 children Switch { whichChoice 0 choice Shape { geometry Cone { } } } }\n" +
           "Shape { geometry ElevationGrid { xDimension 2 zDimension 2 height [ 0 1 1 0 ] } }\n" +
           "Shape { geometry IndexedFaceSet { ccw FALSE coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
           " coordIndex [ 0 1 2 3 -1 ] } }\n";
}

// Inlines of a file of a few nodes, one of them under a distorting scale:
// the failure may come while an inlined file is read or grafted, after the
// holding file's builder handed its scene over.  CHILD stands for the
// inlined file's path.
std::string inlinedShapes() {
    return kHeader + "Inline { url \"CHILD\" }\nTransform { scale 1 2 1 children Inline { url \"CHILD\" } }\n" +
           "Group { }\n";
}
std::string inlinedChild() { return kHeader + "Group { children Shape { geometry Sphere { } } }\n"; }
// An inlined file with a record of its own (a scale the default read cannot
// keep) before many small nodes: a failure after it keeps the record, which
// names the file as it does in the whole read.
std::string recordingChild() {
    std::string text = kHeader + "Transform { scale 1 2 1 children Shape { geometry Box { } } }\n";
    for (int i = 0; i < 30; ++i) text += "Group { }\n";
    return text + "Shape { geometry Sphere { } }\n";
}

// Deeper than the parser's stack in its frame (2048 states): the stack is on
// the heap when the allocation fails.
std::string deepNesting() {
    std::string text = kHeader;
    for (int i = 0; i < 1200; ++i) text += "Group { children [\n";
    text += "Shape { geometry Box { } } Transform { } Group { }\n";
    for (int i = 0; i < 1200; ++i) text += "] }\n";
    return text;
}

// The same text as one gzip member: the inflater's buffers are allocations
// of the read too, and a read with prototypes expanded first looks through
// the whole input for the word PROTO.
std::string gzipped(const std::string& text) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return "";
    std::string out(deflateBound(&zs, text.size()), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    const bool done = deflate(&zs, Z_FINISH) == Z_STREAM_END;
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return done ? out : "";
}

std::string compressedSmallNodes() { return gzipped(manySmallNodes()); }

// Switch and LOD that set children aside, named nodes and meshes among
// them, and USE copies of those: whatever was set aside when memory ran out
// is freed with the builder.
std::string choicesAndCopies() {
    std::string text = manySmallNodes();
    for (int i = 0; i < 20; ++i)
        text += "Switch { whichChoice " + std::to_string(i % 3) +
                " choice [ DEF S" + std::to_string(i) + " Transform { children [ Shape { geometry Box { } } ] }"
                " Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }"
                " coordIndex [ 0 1 2 ] } } NULL ] }\n"
                "LOD { level [ Group { } USE S" + std::to_string(i) + " ] }\nUSE S" + std::to_string(i) + "\n";
    return text;
}

class File {
public:
    static std::string pathFor(const char* name) {
        return std::string(::testing::TempDir()) + "hps-oom-" + name + "-" + std::to_string(getpid()) + ".wrl";
    }
    explicit File(const std::string& text, const char* name = "scene") : path_(pathFor(name)) {
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        if (f) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
    }
    ~File() { std::remove(path_.c_str()); }
    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};

struct OomRow {
    const char* name;
    std::string (*text)();
    std::size_t maxReads; // the sweep's stride keeps it near this many reads
    unsigned options = hps_VRO_Default;
    std::string (*child)() = nullptr; // the file that CHILD in the text (and in its own) names
};

// A failing row is named by its name, not by its bytes.
void PrintTo(const OomRow& row, std::ostream* os) { *os << row.name; }

// Compressed input that cannot be inflated for want of memory says so in its
// own words; every other failure is the reader's "out of memory".
bool isOutOfMemoryMessage(const char* text) {
    return std::string(text) == "out of memory" || std::string(text) == "not enough memory to decompress the file";
}

constexpr unsigned kEveryBit = hps_VRO_Protos | hps_VRO_Polygons | hps_VRO_Grids | hps_VRO_Inline |
                               hps_VRO_SingleThread | hps_VRO_ExactTransforms | hps_VRO_Choices | hps_VRO_Ccw;

class FailedAllocation : public ::testing::TestWithParam<OomRow> {};

std::string withChild(std::string text, const std::string& child) {
    for (std::size_t at; (at = text.find("CHILD")) != std::string::npos;) text.replace(at, 5, child);
    return text;
}

using Records = std::vector<std::string>;

// The records of the read just made, as "Kind line: message", earliest first.
Records takeRecords() {
    Records out;
    while (hpsVRMLGetNumErrors() > 0) {
        const hpsVRMLError e = hpsVRMLPopEarliestError();
        out.push_back(std::string(hpsVRMLGetErrorTypeName(e.GetError())) + " " + std::to_string(e.GetLine()) + ": " +
                      e.GetMSG());
    }
    return out;
}

TEST_P(FailedAllocation, EndsTheReadWithOneRecordAndNoScene) {
    const std::string childPath = File::pathFor("child");
    const std::unique_ptr<File> child(GetParam().child ? new File(withChild(GetParam().child(), childPath), "child")
                                                       : nullptr);
    const File file(withChild(GetParam().text(), childPath));
    // A read with memory to spare: how many allocations it makes.
    hostcount::reset();
    const unsigned options = GetParam().options;
    std::unique_ptr<hpsSeparator> whole(hpsReadVRMLFileWithOptions(file.path(), options));
    const std::size_t allocations = hostcount::totals().allocations;
    ASSERT_TRUE(whole);
    const Records records = takeRecords();
    ASSERT_GT(allocations, 10u);
    whole.reset();

    const std::size_t stride = allocations / GetParam().maxReads + 1;
    for (std::size_t n = 1; n <= allocations; n += (n < 64 ? 1 : stride)) {
        hostcount::failAt(n);
        hpsSeparator* root = hpsReadVRMLFileWithOptions(file.path(), options);
        const bool failed = hostcount::failedAt();
        hostcount::failNone();
        if (!failed) {
            // Past the last allocation of this read (the first read also
            // made the process's one-time ones): nothing failed.
            EXPECT_NE(root, nullptr);
            EXPECT_EQ(takeRecords(), records);
            delete root;
            break;
        }
        ASSERT_EQ(root, nullptr) << "allocation " << n << " of " << allocations << " failed unseen";
        EXPECT_EQ(hpsVRMLGetNumMeshOrigins(), 0) << "allocation " << n;
        // The records made before the failure stay, as before a syntax
        // error, and read as they do in the whole read; the last one says
        // why the read ended.
        const hpsVRMLError e = hpsVRMLGetLatestError();
        EXPECT_EQ(e.GetError(), hps_VET_SyntaxError) << "allocation " << n;
        EXPECT_TRUE(isOutOfMemoryMessage(e.GetMSG())) << "allocation " << n << ": " << e.GetMSG();
        Records before = takeRecords();
        ASSERT_GE(before.size(), 1u) << "allocation " << n;
        before.pop_back();
        ASSERT_LE(before.size(), records.size()) << "allocation " << n;
        EXPECT_EQ(before, Records(records.begin(), records.begin() + static_cast<long>(before.size())))
            << "allocation " << n;
    }
    // And memory back: the same file reads whole again.
    std::unique_ptr<hpsSeparator> again(hpsReadVRMLFileWithOptions(file.path(), options));
    EXPECT_TRUE(again);
    hpsReadVRMLFile(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Inputs, FailedAllocation,
                         ::testing::Values(OomRow{"ManySmallNodes", manySmallNodes, 4000},
                                           OomRow{"DeepNesting", deepNesting, 150},
                                           OomRow{"Compressed", compressedSmallNodes, 1000},
                                           OomRow{"CompressedWithPrototypes", compressedSmallNodes, 1000,
                                                  hps_VRO_Protos},
                                           OomRow{"WithPrototypes", manySmallNodes, 1000, hps_VRO_Protos},
                                           OomRow{"ExactTransforms", distortedShapes, 4000,
                                                  hps_VRO_ExactTransforms | hps_VRO_Polygons},
                                           OomRow{"Inlines", inlinedShapes, 4000,
                                                  hps_VRO_Inline | hps_VRO_ExactTransforms, inlinedChild},
                                           OomRow{"Choices", choicesAndCopies, 1000, hps_VRO_Choices},
                                           OomRow{"Prototypes", prototypes, 1000, hps_VRO_Protos, prototypeLibrary},
                                           OomRow{"Polygons", polygonFaces, 1000, hps_VRO_Polygons},
                                           OomRow{"Grids", gridsAndExtrusions, 1000, hps_VRO_Grids},
                                           OomRow{"Inline", inlinedShapes, 1000, hps_VRO_Inline, recordingChild},
                                           OomRow{"Ccw", clockwiseFaces, 1000, hps_VRO_Ccw},
                                           OomRow{"ListOnThreads", longLists, 300},
                                           OomRow{"ListOnOneThread", longLists, 300, hps_VRO_SingleThread},
                                           OomRow{"EveryBit", everything, 2000,
                                                  kEveryBit, everythingChild}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
