// hpsvrml show FILE: the scene as an indented tree of host nodes, one node a
// line, then a summary and the error records as the error report writes them.
#include "Commands.h"
#include "FileReport.h"
#include "MeshOrigins.h"
#include "SceneWalk.h"
#include "TextFormat.h"

#include <cstdio>

namespace hpscli {

namespace {

// Appends only the parts that differ from their defaults, so a transform with nothing set adds no
// text. The order is translation, rotation, scale, center.
void describeTransform(const hpsTransform& t, std::string& line) {
    const hpsPoint& tr = t.getTranslation();
    if (tr != hpsPoint()) {
        line += "  translation ";
        appendTriple(line, tr.x, tr.y, tr.z);
    }
    hpsVector axis;
    double angle = 0.0;
    // The rotation comes back as an axis and an angle. At angle 0 the axis has no effect, so the
    // test below is on the angle alone.
    t.getRotate(axis, angle);
    if (angle != 0.0) {
        line += "  rotation ";
        appendTriple(line, axis.x, axis.y, axis.z);
        line += ' ';
        appendNumber(line, angle);
    }
    if (t.getScale() != 1.0) {
        line += "  scale ";
        appendNumber(line, t.getScale());
    }
    const hpsPoint& c = t.getCenter();
    if (c != hpsPoint()) {
        line += "  center ";
        appendTriple(line, c.x, c.y, c.z);
    }
}

// Picks the cast by `v.kind`. The static_casts are unchecked, so the kind must agree with the
// node's real type; kinds without a case add nothing.
void describeShape(const Visit& v, const OriginTable& origins, std::string& line) {
    switch (v.kind) {
    case NodeKind::Cube: {
        const auto& c = static_cast<const hpsCube&>(*v.node);
        line += "  size ";
        appendTriple(line, c.getWidth(), c.getHeight(), c.getLength());
        break;
    }
    case NodeKind::Sphere:
        line += "  radius ";
        appendNumber(line, static_cast<const hpsSphere&>(*v.node).radius);
        break;
    case NodeKind::Cone: {
        const auto& c = static_cast<const hpsCone&>(*v.node);
        line += "  bottomRadius ";
        appendNumber(line, c.radius);
        line += " height ";
        appendNumber(line, c.height);
        break;
    }
    case NodeKind::Cylinder: {
        const auto& c = static_cast<const hpsCylinder&>(*v.node);
        line += "  radius ";
        appendNumber(line, c.radius);
        line += " height ";
        appendNumber(line, c.height);
        break;
    }
    case NodeKind::TriMesh: {
        const hpsTriPolyMesh* mesh = static_cast<const hpsTriPolyMeshHaptic&>(*v.node).getMesh();
        // A haptic node may hold no mesh; its line then keeps the kind and name but gets no
        // figures.
        if (!mesh) break;
        NormalCounts n = countNormals(*mesh);
        line += "  vertices " + std::to_string(mesh->getNumVertices());
        line += " triangles " + std::to_string(mesh->getNumTriPolys());
        line += " normals ";
        // With 12 corner and 4 face normals the text is "normals 12 per corner, 4 per face"; the
        // comma needs both counts to be nonzero.
        if (n.corner == 0 && n.face == 0) line += "none";
        if (n.corner) line += std::to_string(n.corner) + " per corner";
        if (n.corner && n.face) line += ", ";
        if (n.face) line += std::to_string(n.face) + " per face";
        // The table is keyed by node address. A mesh that has no entry, or whose entry is not
        // extended, gets no origin text.
        if (const auto it = origins.find(v.node); it != origins.end() && it->second.extended())
            line += "  " + originText(it->second);
        break;
    }
    case NodeKind::PolyMesh: {
        const auto& m = static_cast<const hpsPolyMesh&>(*v.node);
        line += "  vertices " + std::to_string(m.getNumVertices());
        line += " polygons " + std::to_string(m.getNumPolygons());
        break;
    }
    default: break;
    }
}

// Builds the complete line, newline included. Indentation is two blanks a level, so a node at
// depth 2 starts after four blanks.
std::string nodeLine(const Visit& v, const OriginTable& origins) {
    std::string line(static_cast<std::size_t>(v.depth) * 2, ' ');
    line += kindName(v.kind);
    // Names come from the file, so they pass through printable(): control bytes are escaped and
    // the text is cut at 200 bytes, which keeps each node on one line.
    const hpsNodeName& name = v.node->getName();
    if (v.depth == 0) {
        line += " (root)";
        if (!name.empty()) line += "  name " + printable(name.c_str(), 200);
    } else if (!name.empty()) {
        line += "  DEF " + printable(name.c_str(), 200);
    }
    describeShape(v, origins, line);
    // Tests the type, not the kind, so every node derived from hpsTransform shows its placement,
    // after any shape figures.
    if (const auto* t = dynamic_cast<const hpsTransform*>(v.node)) describeTransform(*t, line);
    line += '\n';
    return line;
}

std::string summaryText(const SceneSummary& s, const TriangleOrigins& origins, double seconds, std::size_t records) {
    std::string out = "summary\n  nodes      " + std::to_string(s.nodes);
    // Doubles as a flag: it opens the parenthesis before the first kind present and turns into ",
    // " after it. A leading comma after the loop therefore means that a parenthesis is open and
    // must be closed; with no kinds counted, neither is written.
    const char* sep = "  (";
    for (int k = 0; k < kNodeKindCount; ++k) {
        if (!s.perKind[k]) continue;
        out += sep + std::to_string(s.perKind[k]) + ' ' + kindName(static_cast<NodeKind>(k));
        sep = ", ";
    }
    if (*sep == ',') out += ')';
    out += "\n  triangles  " + std::to_string(s.triangles);
    if (origins.extended()) out += "  (" + originText(origins) + ")";
    out += '\n';
    out += "  bounds     ";
    if (s.bounds.any) {
        appendTriple(out, s.bounds.lo.x, s.bounds.lo.y, s.bounds.lo.z);
        out += " .. ";
        appendTriple(out, s.bounds.hi.x, s.bounds.hi.y, s.bounds.hi.z);
    } else {
        out += "none";
    }
    out += "\n  read time  ";
    // Seconds become milliseconds with at most three decimals and no trailing zeros: 0.0125 prints
    // as 12.5.
    appendFixed(out, seconds * 1000.0, 3);
    out += " ms\n  records    " + std::to_string(records) + '\n';
    return out;
}

int showTree(const Options& o) {
    const std::string& path = o.args[0];
    // The library's lines are taken in and passed on to standard error, as
    // they came: standard output is the tree's.
    ReadResult r = readScene(path, LibraryLines::Capture, o.readOptions);
    // Taken right after the read, since it describes the latest one. Its keys are node addresses,
    // so lookups make sense only while `r.scene` keeps the nodes alive.
    const OriginTable origins = latestOrigins();
    if (!o.quiet) std::fwrite(r.libraryLines.data(), 1, r.libraryLines.size(), stderr);
    if (!r.scene) {
        std::string reason = failureReason(path);
        complain(printable(path.c_str(), 4096) + ": " + reason);
        // What else the read met before it failed.
        std::vector<Record> records = takeRecords();
        // The reason printed above already covers a final syntax error or missing file, so that
        // record is dropped rather than told twice.
        if (!records.empty() && (records.back().kind == hps_VET_SyntaxError || records.back().kind == hps_VET_NoFile))
            records.pop_back();
        complainRecords(path, records);
        return kExitFailed;
    }
    std::vector<Record> records = takeRecords();

    std::string out;
    TriangleOrigins all;
    walkScene(r.scene.get(), [&](const Visit& v) {
        // Adds up the origins of the visited nodes; the summary needs the total, so it must be
        // built after the walk.
        if (const auto it = origins.find(v.node); it != origins.end()) all.add(it->second);
        out += nodeLine(v, origins);
        // Past 65536 bytes the text goes out and the buffer restarts, so a large scene's tree is
        // not held in memory whole. The rest leaves with the summary.
        if (out.size() > (1u << 16)) {
            emit(out);
            out.clear();
        }
    });
    out += summaryText(summarize(r.scene.get()), all, r.seconds, records.size());
    if (!records.empty()) {
        out += "HAPTOS VRML2 Parser Errors:\n";
        for (const Record& rec : records)
            if (rec.kind != hps_VET_None) out += reportLine(rec) + '\n';
    }
    const bool written = emit(out);
    if (!o.quiet) {
        // Faces lost to out-of-range indices are left out of the hint's count: 5 lost with 2 out
        // of range passes 3.
        const Lost lost = latestLost(records);
        std::fputs(polygonsHint(lost.faces - lost.outOfRangeFaces, o.readOptions).c_str(), stderr);
    }
    return written ? kExitOk : kExitFailed;
}

} // namespace

// With --json any number of files is accepted and runReports() takes them all. Otherwise main's
// operand check has ensured exactly one, which makes `args[0]` valid here and in showTree().
int runShow(const Options& o) {
    if (o.json) return runReports(o, "show");
    return runReading(o, o.args[0], [&] { return showTree(o); });
}

} // namespace hpscli
