// Real files of the shared corpus that use prototypes, read with
// hps_VRO_Protos: robots whose Humanoid, Joint and Segment instances hold
// the whole model, and nested prototype tests.  The counts are those of the
// nodes the bodies describe; the triangle counts were compared with another
// reader of the same files (see the README's notes on prototypes).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "ExpandFixtures.h"
#include "corpus/SceneCensus.h"

namespace {

struct RealFile {
    const char* path; // under the shared corpus
    long separators, boxes, spheres, cones, cylinders, meshes, triangles;
};

const RealFile kFiles[] = {
    {"openhrp3-samples/sample/model/sample.wrl", 116, 18, 0, 0, 31, 0, 0},
    {"openhrp3-samples/sample/model/closedlink1.wrl", 16, 0, 0, 0, 0, 6, 180},
    {"openhrp3-samples/sample/model/simple_vehicle_with_camera.wrl", 20, 0, 0, 0, 1, 4, 144},
    {"castle-demo-models/prototypes/proto_nested.wrl", 68, 30, 0, 0, 0, 0, 0},
    {"xj3d-parsetest/xj3d/parsetest/proto/nested.wrl", 18, 15, 0, 0, 0, 0, 0},
};

class RealFileTest : public ::testing::TestWithParam<RealFile> {};

TEST_P(RealFileTest, ReadsWhatTheBodiesDescribe) {
    const RealFile& f = GetParam();
    const std::string path = std::string(HPS_SHARED_DIR) + "/corpus/" + f.path;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) GTEST_SKIP() << "no shared corpus here: " << path;
    // The default read stops at the first instance.
    EXPECT_EQ(hpsexpandtest::readWith(path, hps_VRO_Default).summary, "null");
    const auto r = hpsexpandtest::readWith(path, hps_VRO_Protos);
    ASSERT_TRUE(r.root) << r.errors;
    const hpscorpus::Census c = hpscorpus::census(r.root.get());
    EXPECT_EQ(c.separators, f.separators);
    EXPECT_EQ(c.boxes, f.boxes);
    EXPECT_EQ(c.spheres, f.spheres);
    EXPECT_EQ(c.cones, f.cones);
    EXPECT_EQ(c.cylinders, f.cylinders);
    EXPECT_EQ(c.meshes, f.meshes);
    EXPECT_EQ(c.triangles, f.triangles);
    EXPECT_EQ(r.errors.find("SyntaxError"), std::string::npos) << r.errors;
}

INSTANTIATE_TEST_SUITE_P(Corpus, RealFileTest, ::testing::ValuesIn(kFiles), [](const auto& info) {
    std::string name = info.param.path;
    name = name.substr(name.rfind('/') + 1);
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

} // namespace
