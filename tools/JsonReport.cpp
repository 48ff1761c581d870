// The JSON form of what a run read (see JsonReport.h and README.md).
#include "JsonReport.h"

#include <hpsVRML.h>

#ifndef HPS_VERSION_STRING
// Used when neither the build nor the headers above define it; runJson puts it out as "version".
#define HPS_VERSION_STRING "unknown"
#endif

namespace hpscli {

using json = nlohmann::ordered_json;

namespace {

json point(const Vec3& p) { return json::array({p.x, p.y, p.z}); }
json point(const hpsPoint& p) { return json::array({p.x, p.y, p.z}); }

// Starting from json::array() makes an empty list come out as [] rather than null. Records of kind
// hps_VET_None are kept here, though writeErrorReport leaves them out.
json recordsJson(const std::vector<Record>& records) {
    json out = json::array();
    for (const Record& r : records)
        out.push_back({{"kind", hpsVRMLGetErrorTypeName(r.kind)}, {"line", r.line}, {"message", r.message}});
    return out;
}

json consoleJson(const std::vector<ConsoleLine>& lines) {
    json out = json::array();
    for (const ConsoleLine& l : lines) out.push_back({{"line", l.text}, {"count", l.count}});
    return out;
}

json lostJson(const Lost& lost) {
    return {{"faces", lost.faces},
            {"outOfRangeFaces", lost.outOfRangeFaces},
            {"normalFaces", lost.normalFaces},
            {"unknownNodes", lost.unknownNodes},
            {"missingNames", lost.missingNames}};
}

// Kinds the scene does not hold are left out of byKind, so a reader must take a missing kind as 0.
json nodesJson(const SceneSummary& s) {
    json byKind = json::object();
    for (int k = 0; k < kNodeKindCount; ++k)
        if (s.perKind[k]) byKind[kindName(static_cast<NodeKind>(k))] = s.perKind[k];
    return {{"total", s.nodes}, {"byKind", byKind}};
}

// A flat list in the order walkScene visits the nodes; nesting shows only in "depth", so the order
// must be kept. Nodes without a name get no "name" key.
json treeJson(const hpsSeparator* root) {
    json out = json::array();
    walkScene(root, [&out](const Visit& v) {
        json node = {{"depth", v.depth}, {"class", kindName(v.kind)}};
        if (!v.node->getName().empty()) node["name"] = v.node->getName().c_str();
        out.push_back(std::move(node));
    });
    return out;
}

// The meshes with triangles of an extended read; the others, all of
// triangle faces of the file itself, are left out.
json originsJson(const std::vector<MeshOriginFinding>& meshes) {
    json out = json::array();
    for (const MeshOriginFinding& m : meshes) {
        const TriangleOrigins& o = m.origins;
        out.push_back({{"mesh", m.index},
                       {"name", m.name},
                       {"triangles", o.triangles},
                       {"fromTriangleFaces", o.triangleFaces},
                       {"fromPolygons", o.polygons},
                       {"fromGrids", o.grids},
                       {"fromPrimitives", o.primitives},
                       {"fromInlinedFiles", o.inlined}});
    }
    return out;
}

// totalJson reads all of these but "sound" back by key as 64-bit integers, so a key renamed or
// given another type here must change there too.
json verdictJson(const SceneSoundness& s) {
    return {{"meshes", s.meshes.size()}, {"closed", s.closed()}, {"oriented", s.oriented()},
            {"clean", s.clean()},        {"primitives", s.primitives}, {"sound", s.allSound()}};
}

} // namespace

// Volume and bounds are null when the mesh has none, which keeps them apart from a real 0. Both
// arms of those conditionals are made json because they must share one type.
json meshJson(const MeshFinding& mesh) {
    const MeshSoundness& s = mesh.figures;
    json m = {{"name", mesh.name},
              {"triangles", s.triangles},
              {"vertices", s.vertices},
              {"weldedVertices", s.weldedVertices},
              {"unusedVertices", s.unusedVertices},
              {"degenerateTriangles", s.degenerate},
              {"duplicateTriangles", s.duplicate},
              {"edges", s.edges},
              {"boundaryEdges", s.boundaryEdges},
              {"holes", s.holes},
              {"nonManifoldEdges", s.nonManifoldEdges},
              {"nonManifoldVertices", s.nonManifoldVertices},
              {"misorientedEdges", s.misorientedEdges},
              {"orientable", s.orientable},
              {"components", s.components},
              {"area", s.area},
              {"volume", s.hasVolume ? json(s.volume) : json(nullptr)},
              {"bounds", s.hasBounds ? json{{"lo", point(s.lo)}, {"hi", point(s.hi)}} : json(nullptr)},
              {"normals",
               {{"perCorner", s.cornerNormals},
                {"perCornerAgainstWinding", s.cornerNormalsAgainst},
                {"perFace", s.faceNormals},
                {"perFaceAgainstWinding", s.faceNormalsAgainst}}},
              {"closed", s.closed()},
              {"oriented", s.oriented()},
              {"clean", s.clean()}};
    return m;
}

json fileJson(const FileReport& f, const hpsSeparator* tree) {
    json out = {{"path", f.path},
                {"ok", f.ok},
                {"failure", f.ok ? json(nullptr) : json(f.failure)},
                {"readSeconds", f.seconds},
                {"records", recordsJson(f.records)},
                {"console", consoleJson(f.distinct)},
                {"lost", lostJson(f.lost)}};
    // A failed read ends here, so its entry has no "nodes", "meshes" or "verdict"; totalJson tells
    // by the missing verdict that there are no mesh counts to add.
    if (!f.ok) return out;
    out["nodes"] = nodesJson(f.summary);
    if (tree) out["tree"] = treeJson(tree);
    out["triangles"] = f.summary.triangles;
    // The nested braces become an object, not an array, because each inner pair starts with a
    // string.
    out["bounds"] = f.summary.bounds.any ? json{{"lo", point(f.summary.bounds.lo)}, {"hi", point(f.summary.bounds.hi)}}
                                         : json(nullptr);
    json meshes = json::array();
    for (const MeshFinding& m : f.soundness.meshes) meshes.push_back(meshJson(m));
    // The key is there for each file that read, as [] when its meshes were not judged, while
    // "tree" and "meshOrigins" appear only when there is something to show.
    out["meshes"] = std::move(meshes);
    if (!f.origins.empty()) out["meshOrigins"] = originsJson(f.origins);
    out["verdict"] = verdictJson(f.soundness);
    return out;
}

// Works on finished fileJson entries, not on FileReports. Each entry must have "records", even a
// failed one, since [] on a const json does not add a missing key; a missing "ok" counts as
// failed. One failed file with 1 record and one good file with no records and 3 meshes, 2 of them
// closed, give files 2, ok 1, failed 1, records 1, meshes 3, closed 2.
json totalJson(const json& files) {
    std::int64_t ok = 0, failed = 0, records = 0, meshes = 0, closed = 0, oriented = 0, clean = 0, primitives = 0;
    for (const json& f : files) {
        (f.value("ok", false) ? ok : failed) += 1;
        records += static_cast<std::int64_t>(f["records"].size());
        if (!f.contains("verdict")) continue;
        const json& v = f["verdict"];
        meshes += v["meshes"].get<std::int64_t>();
        closed += v["closed"].get<std::int64_t>();
        oriented += v["oriented"].get<std::int64_t>();
        clean += v["clean"].get<std::int64_t>();
        primitives += v["primitives"].get<std::int64_t>();
    }
    return {{"files", files.size()}, {"ok", ok},       {"failed", failed}, {"records", records},
            {"meshes", meshes},      {"closed", closed}, {"oriented", oriented}, {"clean", clean},
            {"primitives", primitives}};
}

json runJson(const std::string& command, json files) {
    // Must come before the return, which moves `files` into the result and leaves nothing to
    // count.
    json total = totalJson(files);
    return {{"program", "hpsvrml"},
            {"version", HPS_VERSION_STRING},
            {"command", command},
            {"note", "mesh topology counts vertices at the same position as one vertex"},
            {"files", std::move(files)},
            {"total", std::move(total)}};
}

std::string jsonText(const json& doc, int indent) {
    // Names and messages come from the files read and may not be valid UTF-8; with `replace` such
    // bytes become U+FFFD, where the default handler would throw and lose the whole report. The
    // `false` leaves other non-ASCII text unescaped, and a negative indent gives a single line.
    return doc.dump(indent, ' ', false, json::error_handler_t::replace);
}

} // namespace hpscli
