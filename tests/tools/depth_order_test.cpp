// The painting order of the picture renderer: faces that overlap on the
// screen are painted far one first, even where centroid depth says the
// opposite; faces that do not overlap keep the centroid order; every face is
// painted exactly once, also when overlaps form a cycle.
#include <gtest/gtest.h>

#include "tools/DepthOrder.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using hpscli::ProjectedFaces;

struct Corner {
    float x, y, z; // screen x, screen y, depth (larger is nearer)
};

void addFace(ProjectedFaces& f, const std::vector<Corner>& corners) {
    f.first.push_back(static_cast<std::uint32_t>(f.x.size()));
    f.count.push_back(static_cast<std::uint32_t>(corners.size()));
    float depth = 0;
    for (const Corner& c : corners) {
        f.x.push_back(c.x);
        f.y.push_back(c.y);
        f.z.push_back(c.z);
        depth += c.z;
    }
    f.depth.push_back(depth / corners.size());
}

// A square from (x, y) to (x + s, y + s) in the plane z = z0 + gy * (y' - y).
std::vector<Corner> square(float x, float y, float s, float z0, float gy = 0) {
    return {{x, y, z0}, {x + s, y, z0}, {x + s, y + s, z0 + gy * s}, {x, y + s, z0 + gy * s}};
}

struct OrderRow {
    const char* name;
    std::vector<std::vector<Corner>> faces;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> before; // (a, b): a painted before b
};

std::ostream& operator<<(std::ostream& os, const OrderRow& r) { return os << r.name; }

class PaintingOrder : public ::testing::TestWithParam<OrderRow> {};

TEST_P(PaintingOrder, FarFacesFirst) {
    ProjectedFaces f;
    for (const auto& face : GetParam().faces) addFace(f, face);
    std::vector<std::uint32_t> order = hpscli::paintingOrder(f);
    std::vector<std::uint32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::uint32_t> all(f.first.size());
    std::iota(all.begin(), all.end(), 0u);
    ASSERT_EQ(sorted, all) << "each face exactly once";
    auto position = [&order](std::uint32_t face) { return std::find(order.begin(), order.end(), face) - order.begin(); };
    for (auto [a, b] : GetParam().before) EXPECT_LT(position(a), position(b)) << a << " before " << b;
}

const OrderRow kOrderRows[] = {
    // A tabletop tilted towards the eye (depth 1 at its near edge, 0 at its
    // far edge, centroid 0.5) with a small tile resting near its far edge
    // (depth 0.3, in front of the table there at 0.15): the tile's centroid
    // is farther than the table's, but the tile must be painted last.
    {"SmallFaceOnATiltedLargeOne", {square(0, 0, 10, 1.0f, -0.1f), square(1, 8, 1, 0.3f)}, {{0, 1}}},
    // The same tile under the table (depth 0.1 there, behind the table at
    // 0.15): now the table covers it.
    {"SmallFaceUnderATiltedLargeOne", {square(0, 0, 10, 1.0f, -0.1f), square(1, 8, 1, 0.1f)}, {{1, 0}}},
    // Faces side by side keep the order of their depths.
    {"ApartFacesByDepth", {square(0, 0, 1, 0.9f), square(5, 0, 1, 0.1f), square(10, 0, 1, 0.5f)}, {{1, 2}, {2, 0}}},
    // Sharing an edge is no overlap: no constraint beyond depth.
    {"TouchingFacesByDepth", {square(0, 0, 1, 0.8f), square(1, 0, 1, 0.2f)}, {{1, 0}}},
    // Three strips that each lie on the next, round in a cycle: no order is
    // right; every face is still painted once.
    {"CycleOfThree",
     {{{0, 0, 0.0f}, {9, 0, 0.9f}, {9, 1, 0.9f}, {0, 1, 0.0f}},
      {{8, 0, 0.0f}, {9, 0, 0.0f}, {5, 9, 0.9f}, {4, 9, 0.9f}},
      {{5, 9, 0.0f}, {4, 9, 0.0f}, {0, 0.5f, 0.9f}, {1, 0, 0.9f}}},
     {}},
    // A face seen edge-on (no area) takes no part in the comparisons.
    {"EdgeOnFace", {square(0, 0, 4, 0.5f), {{1, 1, 0.0f}, {3, 3, 1.0f}, {3, 3, 1.0f}}}, {}},
};

INSTANTIATE_TEST_SUITE_P(Faces, PaintingOrder, ::testing::ValuesIn(kOrderRows),
                         [](const ::testing::TestParamInfo<OrderRow>& i) { return std::string(i.param.name); });

TEST(PaintingOrder, TilesInFrontOfAndBehindATiltedFloor) {
    // A floor tilted towards the eye and a hundred small tiles, each a little
    // in front of the floor or a little behind it where it lies.  Centroid
    // depth gets about half of them wrong; each must be painted after the
    // floor when in front of it and before it when behind.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> gap(0.02f, 0.2f);
    std::bernoulli_distribution inFront(0.5);
    ProjectedFaces f;
    addFace(f, square(0, 0, 100, 1.0f, -0.01f)); // depth 1 near, 0 far
    std::vector<bool> front;
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 10; ++j) {
            const float x = 10.0f * i + 2, y = 10.0f * j + 2;
            const float floorDepth = 1.0f - 0.01f * (y + 2.5f);
            front.push_back(inFront(rng));
            addFace(f, square(x, y, 5, floorDepth + (front.back() ? gap(rng) : -gap(rng))));
        }
    }
    std::vector<std::uint32_t> order = hpscli::paintingOrder(f);
    ASSERT_EQ(order.size(), f.first.size());
    std::vector<std::size_t> at(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) at[order[k]] = k;
    for (std::size_t t = 0; t < front.size(); ++t)
        EXPECT_EQ(at[t + 1] > at[0], front[t]) << "tile " << t << (front[t] ? " in front" : " behind");
}

} // namespace
