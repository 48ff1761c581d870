// writer_speed: how the time of hpsWriteBogusVRMLFile compares with a flush
// per line and with the writer's own work (walk and formatting).
//
//   writer_speed [scratch-dir] [grid-size]
//
// Builds one large triangle mesh with per-corner normals and a few thousand
// transformed primitives, then times (best of several runs):
//   write     the whole call, to a file in scratch-dir;
//   floor     the same lines written back with one write(2) each, which is
//             what a writer with a flush per line would pay (this one writes
//             blocks of kFileBlockSize);
//   walk      the writer's walk and formatting into a stream that discards
//             everything, i.e. the writer's own share;
//   iostream  the mesh's numbers formatted with ostream << and std::endl into
//             the same discarding stream, for comparison.
// Not a test: it asserts nothing and is not run by CTest.
#include <hpsVRML.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "writer/LineWriter.h"
#include "writer/Writer.h"

namespace {

using Clock = std::chrono::steady_clock;

class DiscardBuf : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

hpsSeparator* buildScene(int grid) {
    hpsSeparator* root = new hpsSeparator();
    hpsTriPolyMesh* mesh = new hpsTriPolyMesh();
    for (int j = 0; j < grid; ++j)
        for (int i = 0; i < grid; ++i)
            mesh->createVertex(hpsPoint(i * 0.013, std::sin(i * 0.1) * std::cos(j * 0.1), j * 0.017),
                               hpsTriPolyMesh::kAutoId);
    for (int j = 0; j + 1 < grid; ++j)
        for (int i = 0; i + 1 < grid; ++i) {
            const int a = j * grid + i, b = a + 1, c = a + grid, d = c + 1;
            for (hpsTriPoly* t : {mesh->createTriPoly(a, b, d, hpsTriPolyMesh::kAutoId),
                                  mesh->createTriPoly(a, d, c, hpsTriPolyMesh::kAutoId)}) {
                hpsPolyPropertyContainer& p = t->getPropertyContainer();
                p.setPropertyV1(new hpsNormalPolyProperty(hpsPoint(0.1, 0.98995, 0.1)));
                p.setPropertyV2(new hpsNormalPolyProperty(hpsPoint(0.2, 0.959166, 0.2)));
                p.setPropertyV3(new hpsNormalPolyProperty(hpsPoint(0.3, 0.905539, 0.3)));
            }
        }
    root->addChild(new hpsTriPolyMeshHaptic(mesh));
    for (int k = 0; k < 3000; ++k) {
        hpsSeparator* g = new hpsSeparator();
        g->setPosition(hpsPoint(k * 0.5, -k * 0.25, 1.0 / (k + 1)));
        g->setRotate(hpsVector(k % 3 == 0, k % 3 == 1, k % 3 == 2), 0.001 * k);
        hpsSphere* s = new hpsSphere();
        s->radius = 0.1 + k * 1e-4;
        g->addChild(s);
        g->addChild(new hpsCube());
        root->addChild(g);
    }
    return root;
}

template <class F>
double bestSeconds(int runs, F f) {
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

void iostreamMesh(std::ostream& os, const hpsTriPolyMesh& mesh) {
    const std::string indent(16, ' ');
    for (int i = 0; i < mesh.getNumVertices(); ++i) {
        const hpsVertex& v = *mesh.getVertex(i);
        os << indent << v.x << ' ' << v.y << ' ' << v.z << ',' << std::endl;
    }
    hpsAssignUniqueId(hpsNormalPolyProperty::s_Id);
    for (int k = 0; k < mesh.getNumTriPolys(); ++k) {
        const hpsTriPoly& t = *mesh.getTriPoly(k);
        os << indent << t.getVertex(0)->getId() << ", " << t.getVertex(1)->getId() << ", "
           << t.getVertex(2)->getId() << ", -1," << std::endl;
        const hpsPolyProperty* corners[3] = {
            t.getPropertyContainer().getPropertyV1(hpsNormalPolyProperty::s_Id),
            t.getPropertyContainer().getPropertyV2(hpsNormalPolyProperty::s_Id),
            t.getPropertyContainer().getPropertyV3(hpsNormalPolyProperty::s_Id)};
        for (const hpsPolyProperty* c : corners) {
            hpsPoint n;
            c->getPoint3DValue(n);
            os << indent << n.x << ", " << n.y << ", " << n.z << ',' << std::endl;
        }
        os << indent << 3 * k << ", " << 3 * k + 1 << ", " << 3 * k + 2 << ", -1," << std::endl;
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const int grid = argc > 2 ? std::max(2, std::atoi(argv[2])) : 400;
    const int runs = 5;
    const std::string path = dir + "/writer_speed.wrl";

    hpsSeparator* scene = buildScene(grid);
    const hpsTriPolyMesh& mesh =
        *static_cast<hpsTriPolyMeshHaptic*>(scene->getChild(0))->getMesh();

    int result = 0;
    const double write = bestSeconds(runs, [&] { result = hpsWriteBogusVRMLFile(path.c_str(), scene); });
    if (result != 1) {
        std::fprintf(stderr, "writer_speed: cannot write %s\n", path.c_str());
        return 1;
    }

    std::vector<std::string> lines;
    std::size_t bytes = 0;
    {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            bytes += line.size() + 1;
            lines.push_back(std::move(line));
        }
    }
    const std::string floorPath = dir + "/writer_speed_floor.wrl";
    const double floor = bestSeconds(runs, [&] {
        const int fd = ::open(floorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return;
        for (std::string& line : lines) {
            line.push_back('\n');
            const bool written = ::write(fd, line.data(), line.size()) >= 0;
            line.pop_back();
            if (!written) break;
        }
        ::close(fd);
    });

    DiscardBuf discard;
    std::ostream sink(&discard);
    const double walk = bestSeconds(runs, [&] {
        hpsvrml::LineWriter out(sink);
        hpsvrml::writeHeader(out);
        hpsvrml::writeChildren(out, scene);
    });
    const double stream = bestSeconds(runs, [&] { iostreamMesh(sink, mesh); });

    std::printf("scene: %d vertices, %d triangles with corner normals, 3000 groups\n",
                mesh.getNumVertices(), mesh.getNumTriPolys());
    std::printf("output: %zu lines, %.1f MB\n", lines.size(), bytes / 1e6);
    std::printf("write     %8.3f s  (%.0f ns/line)\n", write, 1e9 * write / lines.size());
    std::printf("floor     %8.3f s  (one write(2) per line, same bytes)\n", floor);
    std::printf("walk      %8.3f s  (%.0f ns/line, %.1f%% of write)\n", walk,
                1e9 * walk / lines.size(), 100.0 * walk / write);
    std::printf("iostream  %8.3f s  (mesh lines only, ostream << and endl, no file)\n", stream);

    std::remove(path.c_str());
    std::remove(floorPath.c_str());
    delete scene;
    return 0;
}
