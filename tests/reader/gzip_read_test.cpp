// hpsReadVRMLFile on gzip-compressed files: the same scene, records and
// console lines as the plain text gives, whatever the file is called; a
// damaged stream ends the read as a syntax error does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <zlib.h>

#include <hpsHAPTOS.h>
#include <hpsVRML.h>

#include "support/GzipFixtures.h"

namespace {

using gziptest::gzipMember;
using gziptest::writeTemp;

// A scene that reaches most of the builder and leaves records and console
// lines behind: a multi-line string, a byte with the high bit set between two
// nodes, a non-uniform scale, a scale orientation and a USE of no node.
const char* const kScene =
    "#VRML V2.0 utf8\n"
    "# compressed or not, the same world\n"
    "\n"
    "WorldInfo { title \"gzip\" info [ \"two\n lines\" ] }\n"
    "DEF Top Transform {\n"
    "  translation 1 2 3\n"
    "  rotation 0 1 0 1.57\n"
    "  scale 2 2 2\n"
    "  children [\n"
    "    Shape { geometry Sphere { radius 2.5 } }\n"
    "    Transform { scale 1 2 3 children Shape { geometry Box { size 1 2 3 } } }\n"
    "  ]\n"
    "}\n"
    "\xe9\n"
    "Transform { scaleOrientation 0 0 1 0.5 children [ USE Nowhere ] }\n"
    "Group { children [\n"
    "  Shape { geometry Cone { bottomRadius 0.5 height 3 } }\n"
    "  Shape { geometry Cylinder { radius 0.25 height 4 } }\n"
    "  Shape { geometry IndexedFaceSet {\n"
    "    coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
    "    coordIndex [ 0 1 2 3 -1 ]\n"
    "  } }\n"
    "] }\n";

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string point(const hpsPoint& p) {
    return "(" + number(p.x) + " " + number(p.y) + " " + number(p.z) + ")";
}

bool isClass(const hpsNode* n, int& id) {
    hpsAssignUniqueId(id);
    return n->getTypeId() == id;
}

// Everything the reader sets on a node, a line per node, children indented.
void summarise(const hpsNode* n, int depth, std::string& out) {
    out.append(2 * depth, ' ');
    out += "name=\"" + std::string(n->getName().c_str()) + "\"";
    auto* t = const_cast<hpsNode*>(n)->AsTransform();
    if (t) {
        hpsVector axis;
        double angle;
        t->getRotate(axis, angle);
        out += " t" + point(t->getTranslation()) + " c" + point(t->getCenter()) + " r" +
               point(axis) + number(angle) + " s" + number(t->getScale());
    }
    bool shape = true;
    if (isClass(n, hpsSphere::hpsSphereClassTypeId)) {
        out += " Sphere " + number(static_cast<const hpsSphere*>(n)->radius);
    } else if (isClass(n, hpsCube::hpsCubeClassTypeId)) {
        auto* c = static_cast<const hpsCube*>(n);
        out += " Cube " + number(c->width) + " " + number(c->height) + " " + number(c->length);
    } else if (isClass(n, hpsCone::hpsConeClassTypeId)) {
        auto* c = static_cast<const hpsCone*>(n);
        out += " Cone " + number(c->radius) + " " + number(c->height);
    } else if (isClass(n, hpsCylinder::hpsCylinderClassTypeId)) {
        auto* c = static_cast<const hpsCylinder*>(n);
        out += " Cylinder " + number(c->radius) + " " + number(c->height);
    } else if (isClass(n, hpsTriPolyMeshHaptic::hpsTriPolyMeshHapticClassTypeId)) {
        const hpsTriPolyMesh* m = static_cast<const hpsTriPolyMeshHaptic*>(n)->getMesh();
        out += " Mesh";
        for (int i = 0; m && i < m->getNumTriPolys(); ++i) {
            const hpsTriPoly* tri = m->getTriPoly(i);
            for (int c = 0; c < 3; ++c) out += " " + point(*tri->getVertex(c));
        }
    } else {
        shape = false;
    }
    if (shape) {
        out += " bound " + number(static_cast<const hpsBoundedHapticObj*>(n)->getBoundingRadius());
    }
    out += "\n";
    if (isClass(n, hpsSeparator::hpsSeparatorClassTypeId)) {
        auto* s = static_cast<const hpsSeparator*>(n);
        for (int i = 0; i < s->getNumChildren(); ++i) summarise(s->getChild(i), depth + 1, out);
    }
}

// What one read leaves: the scene (or "null"), the records, the console.
struct Outcome {
    std::string scene;
    std::vector<std::string> records;
    std::string out, err;
    int syntaxErrors = 0;
    hpsVRMLError last;
};

Outcome readFile(const std::string& path) {
    Outcome o;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    std::unique_ptr<hpsSeparator> root(hpsReadVRMLFile(path.c_str()));
    o.out = ::testing::internal::GetCapturedStdout();
    o.err = ::testing::internal::GetCapturedStderr();
    if (root)
        summarise(root.get(), 0, o.scene);
    else
        o.scene = "null";
    if (hpsVRMLGetNumErrors() > 0) o.last = hpsVRMLGetLatestError();
    while (hpsVRMLGetNumErrors() > 0) {
        const hpsVRMLError e = hpsVRMLPopEarliestError();
        if (e.GetError() == hps_VET_SyntaxError) ++o.syntaxErrors;
        o.records.push_back(std::string(hpsVRMLGetErrorTypeName(e.GetError())) + ":" +
                            (e.GetMSG() ? e.GetMSG() : "") + " on line " +
                            std::to_string(e.GetLine()));
    }
    hpsReadVRMLFile(nullptr);
    return o;
}

void expectSame(const Outcome& plain, const Outcome& other) {
    EXPECT_EQ(other.scene, plain.scene);
    EXPECT_EQ(other.records, plain.records);
    EXPECT_EQ(other.out, plain.out);
    EXPECT_EQ(other.err, plain.err);
}

// The whole of a gzip file (any number of members), inflated with zlib.
std::string gunzipFile(const std::string& path) {
    std::string text;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return text;
    char buf[8192];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    gzclose(f);
    return text;
}

class GzipRead : public ::testing::Test {
protected:
    void TearDown() override {
        for (const std::string& p : paths_) std::remove(p.c_str());
        hpsReadVRMLFile(nullptr);
    }
    std::string temp(const std::string& name, const std::string& bytes) {
        paths_.push_back(writeTemp(name, bytes));
        return paths_.back();
    }

private:
    std::vector<std::string> paths_;
};

// ---------------------------------------------------------------------------
// The same text, plain and compressed, under every kind of name.

struct Named {
    const char* name;
    const char* file;
    std::string (*encode)(const std::string& text);
};

class GzipReadSame : public GzipRead, public ::testing::WithParamInterface<Named> {};

TEST_P(GzipReadSame, ReadsToTheSceneRecordsAndLinesOfThePlainText) {
    const Outcome plain = readFile(temp("plain_scene.wrl", kScene));
    // The scene must be worth comparing: built, with records and echoes.
    ASSERT_NE(plain.scene, "null");
    ASSERT_FALSE(plain.records.empty());
    ASSERT_NE(plain.out.find('\xe9'), std::string::npos);
    const Outcome other = readFile(temp(GetParam().file, GetParam().encode(kScene)));
    expectSame(plain, other);
}

std::string oneMember(const std::string& t) { return gzipMember(t); }
std::string bestCompression(const std::string& t) { return gzipMember(t, 9); }
std::string stored(const std::string& t) { return gzipMember(t, 0); }
std::string threeMembers(const std::string& t) {
    // Cuts inside the string and the USE name, across which tokens run.
    const std::size_t a = t.find("two") + 2, b = t.find("Nowhere") + 3;
    return gzipMember(t.substr(0, a)) + gzipMember(t.substr(a, b - a)) + gzipMember("") +
           gzipMember(t.substr(b));
}

INSTANTIATE_TEST_SUITE_P(
    Names, GzipReadSame,
    ::testing::Values(Named{"gz_name", "scene.wrl.gz", oneMember},
                      Named{"wrz_name", "scene.wrz", bestCompression},
                      Named{"plain_name", "scene_gzipped.wrl", oneMember},
                      Named{"no_extension", "scene_gzipped", stored},
                      Named{"members", "scene_members.wrl.gz", threeMembers}),
    [](const ::testing::TestParamInfo<Named>& i) { return std::string(i.param.name); });

TEST_F(GzipRead, LargeCompressedFileReadsLikeItsText) {
    // Several MB of text, hundreds of KB compressed: many blocks of every
    // buffer on the way.
    const std::string text = gziptest::largeScene(5u << 20);
    const Outcome plain = readFile(temp("large.wrl", text));
    ASSERT_NE(plain.scene, "null");
    EXPECT_TRUE(plain.records.empty());
    const Outcome gz = readFile(temp("large.wrl.gz", gzipMember(text)));
    EXPECT_TRUE(gz.scene == plain.scene) << "scenes differ";
    EXPECT_EQ(gz.records, plain.records);
}

// ---------------------------------------------------------------------------
// Damaged streams: null, and one syntax-error record saying why.

struct Spoiled {
    const char* name;
    std::string (*spoil)(const std::string& good);
};

class GzipReadDamaged : public GzipRead, public ::testing::WithParamInterface<Spoiled> {};

TEST_P(GzipReadDamaged, EndsAsASyntaxErrorSayingTheDataIsDamaged) {
    // Long enough that a cut or a changed byte lands well inside the scene.
    const std::string text = std::string(kScene) + gziptest::largeScene(200000).substr(16);
    const Outcome plain = readFile(temp("damaged_plain.wrl", text));
    ASSERT_NE(plain.scene, "null");
    const Outcome o = readFile(temp("damaged.wrl.gz", GetParam().spoil(gzipMember(text))));
    EXPECT_EQ(o.scene, "null");
    EXPECT_EQ(o.syntaxErrors, 1);
    EXPECT_EQ(o.last.GetError(), hps_VET_SyntaxError);
    ASSERT_NE(o.last.GetMSG(), nullptr);
    EXPECT_EQ(std::strncmp(o.last.GetMSG(), "compressed data is damaged", 26), 0)
        << o.last.GetMSG();
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    EXPECT_GE(o.last.GetLine(), 1);
    EXPECT_LE(o.last.GetLine(), lines + 1);
}

std::string cut(const std::string& s, std::size_t n) { return s.substr(0, n); }
std::string flip(std::string s, std::size_t at) {
    s[at] = static_cast<char>(s[at] ^ 0x55);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, GzipReadDamaged,
    ::testing::Values(
        Spoiled{"cut_after_magic", [](const std::string& s) { return cut(s, 2); }},
        Spoiled{"cut_in_header", [](const std::string& s) { return cut(s, 6); }},
        Spoiled{"cut_at_a_tenth", [](const std::string& s) { return cut(s, s.size() / 10); }},
        Spoiled{"cut_in_half", [](const std::string& s) { return cut(s, s.size() / 2); }},
        Spoiled{"cut_before_trailer", [](const std::string& s) { return cut(s, s.size() - 8); }},
        Spoiled{"cut_last_byte", [](const std::string& s) { return cut(s, s.size() - 1); }},
        Spoiled{"flipped_early", [](const std::string& s) { return flip(s, 40); }},
        Spoiled{"flipped_in_half", [](const std::string& s) { return flip(s, s.size() / 2); }},
        Spoiled{"flipped_crc", [](const std::string& s) { return flip(s, s.size() - 7); }},
        Spoiled{"trailing_garbage", [](const std::string& s) { return s + "junk"; }}),
    [](const ::testing::TestParamInfo<Spoiled>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Real compressed worlds.

std::string findCorpusFile(const std::string& dir, const std::string& name) {
    // The corpus may be laid out in nested folders; look for the name.
    std::vector<std::string> todo{dir};
    while (!todo.empty()) {
        const std::string d = todo.back();
        todo.pop_back();
        DIR* h = opendir(d.c_str());
        if (!h) continue;
        while (dirent* e = readdir(h)) {
            const std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            const std::string p = d + "/" + n;
            if (n == name) {
                closedir(h);
                return p;
            }
            if (e->d_type == DT_DIR) todo.push_back(p);
        }
        closedir(h);
    }
    return {};
}

class GzipReadCorpus : public GzipRead, public ::testing::WithParamInterface<const char*> {};

TEST_P(GzipReadCorpus, ReadsLikeItsDecompressedText) {
    const std::string path = findCorpusFile(HPS_SHARED_DIR "/corpus", GetParam());
    if (path.empty()) GTEST_SKIP() << GetParam() << " is not in the corpus";
    const std::string text = gunzipFile(path);
    ASSERT_GT(text.size(), 1000u);
    const Outcome gz = readFile(path);
    // Whatever the text itself leads to (these worlds escape quotes with a
    // backslash, which VRML 2.0 strings do not know), the compressed file
    // leads to the same, and never to a complaint about the compression.
    expectSame(readFile(temp("corpus_plain.wrl", text)), gz);
    for (const std::string& r : gz.records)
        EXPECT_EQ(r.find("compressed data"), std::string::npos) << r;
    // The read went past the first lines, so the text was inflated.
    if (gz.scene == "null") {
        EXPECT_GT(gz.last.GetLine(), 50);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, GzipReadCorpus,
                         ::testing::Values("cones.wrl.gz",
                                           "cones_gzipped_but_with_normal_extension.wrl"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             std::string n = i.param;
                             for (char& c : n)
                                 if (c == '.') c = '_';
                             return n;
                         });

} // namespace
