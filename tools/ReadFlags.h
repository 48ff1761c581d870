// The command-line flags of the extended read options: one row per option
// bit of hpsReadVRMLFileWithOptions, read by show, check, convert and render.
// -x (--extended) turns on the bits of every row that reads more
// (--single-thread only changes how; --large-budget only lets a read make
// more, which -x must not do for a file nobody has looked at).
#pragma once

#include <hpsVRML.h>

#include <vector>

namespace hpscli {

struct ReadFlag {
    const char* name; // "--protos"
    unsigned bit;     // its hpsVRMLReadOption
    const char* help; // one line for --help
};

inline const std::vector<ReadFlag>& readFlags() {
    static const std::vector<ReadFlag> flags = {
        {"--protos", hps_VRO_Protos, "expand PROTO and EXTERNPROTO instances"},
        {"--polygons", hps_VRO_Polygons, "faces of four or more corners become triangles"},
        {"--grids", hps_VRO_Grids, "ElevationGrid and Extrusion nodes become triangle meshes"},
        {"--inline", hps_VRO_Inline, "Inline nodes read the local files their urls name"},
        {"--exact-transforms", hps_VRO_ExactTransforms,
         "keep non-uniform scale and scaleOrientation exactly, baked into the geometry"},
        {"--choices", hps_VRO_Choices, "a Switch builds its chosen child only, a LOD its first level"},
        {"--ccw", hps_VRO_Ccw, "IndexedFaceSet faces with ccw FALSE are wound the other way"},
        {"--single-thread", hps_VRO_SingleThread, "convert number lists on one thread (as HPS_VRML_THREADS=1)"},
        {"--large-budget", hps_VRO_LargeBudget, "a read may make 16 times the output a file's size allows"},
    };
    return flags;
}

// The bits of every row that reads more: what -x turns on.
inline unsigned allReadFlags() {
    unsigned bits = 0;
    for (const ReadFlag& f : readFlags()) bits |= f.bit;
    return bits & ~static_cast<unsigned>(hps_VRO_SingleThread | hps_VRO_LargeBudget);
}

} // namespace hpscli
