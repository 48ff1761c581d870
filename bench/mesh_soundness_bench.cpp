// mesh_soundness_bench: how fast check --mesh judges a mesh.
//
// Generates the benchmark mesh (genvrml mesh, about --mb megabytes of VRML:
// 100 MB makes 2 million triangles), reads it through the public library,
// takes its one hpsTriPolyMeshHaptic as check does (tools/SceneMeshes) and
// times tools/MeshSoundness on it alone, single-threaded: the best and the
// median of --repeat rounds, in triangles per second.  On a shared machine
// the best shows what the code can do and the median what a run will see.
//
//   mesh_soundness_bench [--mb SIZE] [--repeat N]
#include "GenVrml.h"
#include "tools/MeshSoundness.h"
#include "tools/SceneMeshes.h"
#include "tools/SceneWalk.h"

#include <hpsVRML.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace hpscli;

struct Args {
    double mb = 100;
    int repeat = 5;
};

bool parseArgs(int argc, char** argv, Args& a) {
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--mb") == 0) a.mb = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--repeat") == 0) a.repeat = std::atoi(argv[i + 1]);
        else return false;
    }
    return (argc % 2) == 1 && a.mb > 0 && a.repeat > 0;
}

// The benchmark mesh as check sees it, in the root's coordinates.
bool loadMesh(double mb, MeshInput& mesh) {
    const std::string path = "/tmp/mesh_soundness_bench_" + std::to_string(static_cast<long>(mb * 1000)) + ".wrl";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    using namespace hpsvrml::bench;
    const bool written =
        generateVrml(f, GenKind::Mesh, trianglesForBytes(GenKind::Mesh, static_cast<std::size_t>(mb * 1e6)));
    std::fclose(f);
    std::unique_ptr<hpsSeparator> scene(written ? hpsReadVRMLFile(path.c_str()) : nullptr);
    std::remove(path.c_str());
    bool found = false;
    walkScene(scene.get(), [&](const Visit& v) {
        if (v.kind != NodeKind::TriMesh || found) return;
        mesh = meshInput(*static_cast<const hpsTriPolyMeshHaptic*>(v.node)->getMesh(), *v.world);
        found = true;
    });
    return found;
}

} // namespace

int main(int argc, char** argv) {
    Args a;
    if (!parseArgs(argc, argv, a)) {
        std::fputs("usage: mesh_soundness_bench [--mb SIZE] [--repeat N]\n", stderr);
        return 2;
    }
    MeshInput mesh;
    if (!loadMesh(a.mb, mesh)) {
        std::fputs("mesh_soundness_bench: the benchmark mesh could not be made or read\n", stderr);
        return 1;
    }
    std::vector<double> seconds;
    MeshSoundness s;
    for (int round = 0; round < a.repeat; ++round) {
        const auto start = std::chrono::steady_clock::now();
        s = analyzeMesh(mesh);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    const double best = seconds.front(), median = seconds[seconds.size() / 2];
    std::printf("triangles %zu  vertices %zu  closed %d  holes %lld  components %lld\n", mesh.triangles.size(),
                mesh.positions.size(), s.closed() ? 1 : 0, static_cast<long long>(s.holes),
                static_cast<long long>(s.components));
    const double millions = static_cast<double>(mesh.triangles.size()) / 1e6;
    std::printf("analysis %.1f ms  %.1f million triangles/s (best of %d)\n", best * 1e3, millions / best, a.repeat);
    std::printf("analysis %.1f ms  %.1f million triangles/s (median)\n", median * 1e3, millions / median);
    return 0;
}
