// host_bench: the host scene graph alone, built through the public HAPTOS40
// API the way the reader builds it, with each phase timed apart.
//
//   host_bench [--triangles N] [--normals] [--repeat R]
//   host_bench --shapes N [--repeat R]
//
// The mesh is a height-field grid like the generated benchmark files (about
// two triangles per vertex); with --normals every corner gets a normal, as in
// a file with per-vertex normals.  Phases: reserve and createVertex,
// createTriPoly, the normals, initSpatialPartition, a fixed set of box
// queries, and deleting the mesh.
//
// With --shapes the scene is that of the generated shapes files: under one
// root, N separators with a translation and a rotation about Y, each holding
// one Box, Sphere, Cone or Cylinder in turn with its size and bounding
// radius set.  Phases: building the scene, the writer's walk (position and
// rotation angles of every separator), the matrices of every node (made on
// first request), and deleting the scene.
//
// Each phase prints the first round (on fresh memory, as a read in a new
// process) and the best of R rounds, in milliseconds; then the memory
// resident once the first scene is built, and a checksum of what was read
// back, which must not change from one build of the library to the next.
#include <hpsHAPTOS.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A deterministic bump in [0, 1) for the heights.
double noise(std::uint64_t i, std::uint64_t j) {
    std::uint64_t h = i * 0x9E3779B97F4A7C15ull ^ (j + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
}

enum Phase { kVertices, kTriangles, kNormals, kGrid, kQueries, kDelete, kPhases };
const char* const kPhaseNames[kPhases] = {"createVertex", "createTriPoly", "normals",
                                          "initSpatialPartition", "trianglesNear", "delete"};

// Resident and huge-page kilobytes of this process, from the kernel's
// summary (zeros where there is none).
void residentKb(long& rss, long& huge) {
    rss = huge = 0;
    std::FILE* f = std::fopen("/proc/self/smaps_rollup", "r");
    if (!f) return;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        long kb = 0;
        if (std::sscanf(line, "Rss: %ld", &kb) == 1) rss = kb;
        if (std::sscanf(line, "AnonHugePages: %ld", &kb) == 1) huge = kb;
    }
    std::fclose(f);
}

enum ShapePhase { kBuild, kWalk, kMatrices, kDeleteScene, kShapePhases };
const char* const kShapePhaseNames[kShapePhases] = {"build", "position+angles", "getTransformMatrix",
                                                    "delete"};

// Keeps a round's phase times: all of the first round, and the best so far.
void keepRound(const double* ms, int phases, int round, double* first, double* best) {
    for (int p = 0; p < phases; ++p) {
        best[p] = std::min(best[p], ms[p]);
        if (round == 0) first[p] = ms[p];
    }
}

int runShapes(long count, int repeat) {
    double best[kShapePhases], first[kShapePhases];
    std::fill(best, best + kShapePhases, 1e300);
    long rssKb = 0, hugeKb = 0;
    double checksum = 0.0;
    for (int round = 0; round < repeat; ++round) {
        double ms[kShapePhases] = {};
        Clock::time_point t0 = Clock::now();
        auto* root = new hpsSeparator;
        for (long i = 0; i < count; ++i) {
            auto* sep = new hpsSeparator;
            root->addChild(sep);
            sep->setPosition(hpsPoint(2.5 * static_cast<double>(i % 100), 0.0, -2.5 * static_cast<double>(i / 100)));
            sep->setRotate(hpsVector(0, 1, 0), noise(static_cast<std::uint64_t>(i), 7) * 6.28);
            const double size = 0.5 + noise(static_cast<std::uint64_t>(i), 11);
            hpsShape* shape;
            switch (i % 4) {
            case 0: {
                auto* cube = new hpsCube;
                cube->setWidth(size);
                cube->setHeight(0.5 * size);
                cube->setLength(1.25 * size);
                shape = cube;
                break;
            }
            case 1: {
                auto* sphere = new hpsSphere;
                sphere->radius = size;
                shape = sphere;
                break;
            }
            case 2: {
                auto* cone = new hpsCone;
                cone->radius = size;
                cone->height = 2 * size;
                shape = cone;
                break;
            }
            default: {
                auto* cylinder = new hpsCylinder;
                cylinder->radius = size;
                cylinder->height = 2 * size;
                shape = cylinder;
                break;
            }
            }
            sep->addChild(shape);
            hpsBoundedHapticObj::setBoundingRadius(shape, size);
            shape->invalidateCumTransf();
        }
        ms[kBuild] = msSince(t0);
        if (round == 0) residentKb(rssKb, hugeKb);

        t0 = Clock::now();
        double sum = 0.0;
        for (int i = 0; i < root->getNumChildren(); ++i) {
            const hpsTransform* sep = root->getChild(i);
            const hpsPoint p = sep->getPosition();
            hpsPoint angles;
            sep->getRotationAngles(angles);
            sum += p.x + p.z + angles.y;
        }
        ms[kWalk] = msSince(t0);

        t0 = Clock::now();
        for (int i = 0; i < root->getNumChildren(); ++i) {
            const hpsTransform* sep = root->getChild(i);
            sum += sep->getTransformMatrix().m[0][2];
            const hpsSeparator* group = static_cast<const hpsSeparator*>(sep);
            sum += group->getChild(0)->getTransformMatrix().m[1][1];
        }
        ms[kMatrices] = msSince(t0);
        checksum = sum;

        t0 = Clock::now();
        delete root;
        ms[kDeleteScene] = msSince(t0);
        keepRound(ms, kShapePhases, round, first, best);
    }
    std::printf("%ld shapes under separators, ms in the first round and the best of %d:\n", count, repeat);
    for (int p = 0; p < kShapePhases; ++p)
        std::printf("  %-22s %9.2f %9.2f\n", kShapePhaseNames[p], first[p], best[p]);
    std::printf("  resident with the scene built: %ld kB, %ld kB of it in huge pages\n", rssKb, hugeKb);
    std::printf("  checksum %.9g\n", checksum);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    long triangles = 2400000;
    bool normals = false;
    int repeat = 5;
    long shapes = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--triangles") && i + 1 < argc) triangles = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--shapes") && i + 1 < argc) shapes = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--normals")) normals = true;
        else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: host_bench [--triangles N] [--normals] [--repeat R]\n"
                                 "       host_bench --shapes N [--repeat R]\n");
            return 2;
        }
    }
    if (shapes > 0) return repeat < 1 ? 2 : runShapes(shapes, repeat);
    if (triangles < 2 || repeat < 1) return 2;
    // Columns and rows of squares, 1.4 times wider than tall as in the files.
    const long rows = std::max(1L, std::lround(std::sqrt(static_cast<double>(triangles) / 2.8)));
    const long columns = std::max(1L, triangles / (2 * rows));
    const long across = columns + 1;

    double best[kPhases], first[kPhases];
    std::fill(best, best + kPhases, 1e300);
    std::size_t found = 0;
    int made = 0;
    long rssKb = 0, hugeKb = 0;
    for (int round = 0; round < repeat; ++round) {
        double ms[kPhases] = {};
        auto* mesh = new hpsTriPolyMesh;
        Clock::time_point t0 = Clock::now();
        mesh->reserve(static_cast<std::size_t>(across * (rows + 1)),
                      static_cast<std::size_t>(2 * columns * rows));
        for (long j = 0; j <= rows; ++j)
            for (long i = 0; i < across; ++i)
                mesh->createVertex(hpsPoint(-50.0 + static_cast<double>(i) * 0.0173205,
                                            noise(static_cast<std::uint64_t>(i), static_cast<std::uint64_t>(j)) *
                                                    2.5 - 1.25,
                                            40.0 - static_cast<double>(j) * 0.0141421),
                                   hpsTriPolyMesh::kAutoId);
        ms[kVertices] = msSince(t0);

        t0 = Clock::now();
        for (long j = 0; j < rows; ++j)
            for (long i = 0; i < columns; ++i) {
                const int a = static_cast<int>(j * across + i), b = a + 1;
                const int c = static_cast<int>(a + across), d = c + 1;
                mesh->createTriPoly(a, c, b, hpsTriPolyMesh::kAutoId);
                mesh->createTriPoly(b, c, d, hpsTriPolyMesh::kAutoId);
            }
        ms[kTriangles] = msSince(t0);

        if (normals) {
            t0 = Clock::now();
            const int n = mesh->getNumTriPolys();
            for (int t = 0; t < n; ++t) {
                hpsPolyPropertyContainer& p = mesh->getTriPoly(t)->getPropertyContainer();
                p.setPropertyV1(new hpsNormalPolyProperty(hpsPoint(0, 1, 0)));
                p.setPropertyV2(new hpsNormalPolyProperty(hpsPoint(0.1, 0.99, 0)));
                p.setPropertyV3(new hpsNormalPolyProperty(hpsPoint(0, 0.99, 0.1)));
            }
            ms[kNormals] = msSince(t0);
        }

        t0 = Clock::now();
        mesh->initSpatialPartition();
        ms[kGrid] = msSince(t0);
        if (round == 0) residentKb(rssKb, hugeKb);

        t0 = Clock::now();
        found = 0;
        for (int q = 0; q < 1000; ++q) {
            const double x = -50.0 + 0.1 * q, z = 40.0 - 0.07 * q;
            found += mesh->trianglesNear(hpsPoint(x, -0.5, z - 0.3), hpsPoint(x + 0.3, 0.5, z)).size();
        }
        ms[kQueries] = msSince(t0);
        made = mesh->getNumTriPolys();

        t0 = Clock::now();
        delete mesh;
        ms[kDelete] = msSince(t0);
        keepRound(ms, kPhases, round, first, best);
    }

    std::printf("%d triangles%s, ms in the first round and the best of %d:\n", made,
                normals ? " with corner normals" : "", repeat);
    double totalFirst = 0.0, totalBest = 0.0;
    for (int p = 0; p < kPhases; ++p) {
        if (p == kNormals && !normals) continue;
        std::printf("  %-22s %9.2f %9.2f\n", kPhaseNames[p], first[p], best[p]);
        if (p != kQueries) {
            totalFirst += first[p];
            totalBest += best[p];
        }
    }
    std::printf("  %-22s %9.2f %9.2f\n", "total (no queries)", totalFirst, totalBest);
    std::printf("  resident with the mesh built: %ld kB, %ld kB of it in huge pages\n", rssKb, hugeKb);
    std::printf("  queries found %zu triangles\n", found);
    return 0;
}
