// pairTriangleFaces (FaceSetPairing.h): the five ways of normals over the
// faces of three corners.
#include "builder/FaceSetPairing.h"

#include "builder/FaceWalk.h"

namespace hpsvrml {

namespace {

// The walk shared by the five ways: each kept face becomes a triangle in
// `made`, unless an index names no point.
class TrianglePairing {
public:
    TrianglePairing(const FaceSetLists& in, TriangleSink& out, FaceCounts& counts)
        : in_(in), out_(out), counts_(counts), second_(in.reversed ? 2 : 1), third_(in.reversed ? 1 : 2) {}

    // False (and counted) when an index of `f` names no point.
    bool start(const int* f) {
        if (!namesPoint(f[0]) || !namesPoint(f[1]) || !namesPoint(f[2])) {
            ++counts_.outOfRange;
            return false;
        }
        made_ = MeshTriangle{{f[0], f[second_], f[third_]}, TriangleNormals::None, {-1, -1, -1}};
        return true;
    }
    void face(int n) {
        made_.normals = TriangleNormals::Face;
        made_.normal[0] = n;
    }
    // The corners' normals, in the corners' order before any swap.
    void corners(const int* n) {
        made_.normals = TriangleNormals::Corners;
        made_.normal[0] = n[0], made_.normal[1] = n[second_], made_.normal[2] = n[third_];
    }
    void byVertex() { made_.normals = TriangleNormals::ByVertex; }
    void finish() {
        out_.add(made_);
        ++counts_.triangles;
    }
    bool namesNormal(long long n) const { return n >= 0 && static_cast<unsigned long long>(n) < in_.normals; }
    bool namesAnyNormal(const int* n) const { return namesNormal(n[0]) || namesNormal(n[1]) || namesNormal(n[2]); }

private:
    bool namesPoint(int v) const { return v >= 0 && static_cast<std::size_t>(v) < in_.points; }
    const FaceSetLists& in_;
    TriangleSink& out_;
    FaceCounts& counts_;
    const int second_, third_;
    MeshTriangle made_{};
};

} // namespace

FaceCounts pairTriangleFaces(const FaceSetLists& in, TriangleSink& out) {
    FaceCounts counts;
    // Kept: coordIndex triangles; normalIndex faces of 3 or 1 entries, or
    // every entry of a normalIndex of one index per face.
    const PerFaceNormalIndex perFace(in.normalFaces, in.normalPerVertex);
    counts.faces = in.faces.size();
    counts.kept = in.faces.facesOfSize(3);
    counts.normalFaces = in.normalFaces.size();
    counts.normalFacesKept = perFace.given() ? in.normalFaces.size()
                                             : in.normalFaces.facesOfSize(3) + in.normalFaces.facesOfSize(1);
    const bool noNormalIndex = in.normalFaces.empty();

    TrianglePairing t(in, out, counts);
    KeptFaces tris(in.faces, 3, 3);
    if (in.normals == 0) {                                                 // A
        for (; !tris.done(); tris.next())
            if (t.start(tris.face())) t.finish();
    } else if (!in.normalPerVertex && noNormalIndex) {                     // B
        for (long long k = 0; !tris.done(); tris.next(), ++k) {
            if (!t.start(tris.face())) continue;
            if (t.namesNormal(k)) t.face(static_cast<int>(k));
            t.finish();
        }
    } else if (perFace.given()) {                                          // C, an index per face
        for (; !tris.done(); tris.next()) {
            const bool made = t.start(tris.face());
            const int* entry = perFace.at(tris.position());
            counts.beyondNormalIndex += entry == nullptr;
            if (!made) continue;
            if (entry && t.namesNormal(*entry)) t.face(*entry);
            t.finish();
        }
    } else if (!in.normalPerVertex) {                                      // C
        for (KeptFaces nf(in.normalFaces, 3, 1); !tris.done(); tris.next()) {
            const bool made = t.start(tris.face());
            if (nf.done()) {
                ++counts.beyondNormalIndex;
                if (made) t.finish();
                continue;
            }
            if (made && t.namesNormal(nf.face()[0])) t.face(nf.face()[0]);
            if (made) t.finish();
            nf.next();
        }
    } else if (noNormalIndex) {                                            // D
        // A coordIndex value is the id of its vertex, so each corner's
        // normal is the one of its vertex's id.
        for (; !tris.done(); tris.next()) {
            if (!t.start(tris.face())) continue;
            if (t.namesAnyNormal(tris.face())) t.byVertex();
            t.finish();
        }
    } else {                                                               // E
        for (KeptFaces nf(in.normalFaces, 3, 1); !tris.done(); tris.next()) {
            const bool made = t.start(tris.face());
            if (nf.done()) {
                ++counts.beyondNormalIndex;
                if (made) t.finish();
                continue;
            }
            // A one-entry normal face names no corner normals.
            if (made && nf.faceSize() == 3 && t.namesAnyNormal(nf.face())) t.corners(nf.face());
            if (made) t.finish();
            nf.next(); // may give back the memory of the face
        }
    }
    return counts;
}

} // namespace hpsvrml
