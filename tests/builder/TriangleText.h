// What the geometry functions' tests share: index lists as the builder
// collects them, and a sink that writes the triangles it gets as text,
// "0 1 2 f3; 0 2 3 c0,1,2; 1 2 3 v" (f: a face normal, c: corner normals,
// v: normals by vertex).
#pragma once

#include <string>
#include <vector>

#include "builder/FaceList.h"
#include "builder/FaceSetPairing.h"

namespace hpsbuildertest {

// `indices` split at -1 as a coordIndex or normalIndex field is.
inline void fillFaces(hpsvrml::FaceList& faces, const std::vector<int>& indices) {
    bool pending = true;
    for (int v : indices) {
        if (v == -1) {
            pending = true;
            faces.noteSeparator();
            continue;
        }
        if (pending) faces.openFace();
        pending = false;
        faces.append(v);
    }
}

class TriangleText final : public hpsvrml::TriangleSink {
public:
    void add(const hpsvrml::MeshTriangle& t) override {
        if (!text.empty()) text += "; ";
        text += std::to_string(t.vertex[0]) + " " + std::to_string(t.vertex[1]) + " " + std::to_string(t.vertex[2]);
        switch (t.normals) {
        case hpsvrml::TriangleNormals::None: break;
        case hpsvrml::TriangleNormals::Face: text += " f" + std::to_string(t.normal[0]); break;
        case hpsvrml::TriangleNormals::Corners:
            text += " c" + std::to_string(t.normal[0]) + "," + std::to_string(t.normal[1]) + "," +
                    std::to_string(t.normal[2]);
            break;
        case hpsvrml::TriangleNormals::ByVertex: text += " v"; break;
        }
    }
    std::string text;
};

// "faces 3 kept 2 degenerate 0 outOfRange 0 normalFaces 0/0 beyond 0 cut 0 triangles 2"
inline std::string countsText(const hpsvrml::FaceCounts& c) {
    return "faces " + std::to_string(c.faces) + " kept " + std::to_string(c.kept) + " degenerate " +
           std::to_string(c.degenerate) + " outOfRange " + std::to_string(c.outOfRange) + " normalFaces " +
           std::to_string(c.normalFacesKept) + "/" + std::to_string(c.normalFaces) + " beyond " +
           std::to_string(c.beyondNormalIndex) + " cut " + std::to_string(c.cut) + " triangles " +
           std::to_string(c.triangles);
}

} // namespace hpsbuildertest
