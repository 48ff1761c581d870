// The text table of check --mesh (see MeshTable.h).
#include "MeshTable.h"

#include "TextFormat.h"

#include <algorithm>

namespace hpscli {

namespace {

// Turns the figures of each mesh in a scene into aligned text, one row per mesh and a last row for
// the scene. A single list of columns drives the header, the cells and the sums, so a count added
// there appears in all three. All rows are built as strings first, because a column's width is
// known only once its longest cell is. The scene row is read from a running total through the same
// lookup as the mesh rows.
struct Column {
    const char* title;
    std::int64_t MeshSoundness::*figure;
};

// The counts, left to right; the name goes first and volume, area and the
// verdict last.
const Column kColumns[] = {
    {"tris", &MeshSoundness::triangles},
    {"verts", &MeshSoundness::vertices},
    {"welded", &MeshSoundness::weldedVertices},
    {"unused", &MeshSoundness::unusedVertices},
    {"degen", &MeshSoundness::degenerate},
    {"dup", &MeshSoundness::duplicate},
    {"border", &MeshSoundness::boundaryEdges},
    {"holes", &MeshSoundness::holes},
    {"nm-edge", &MeshSoundness::nonManifoldEdges},
    {"nm-vert", &MeshSoundness::nonManifoldVertices},
    {"misor", &MeshSoundness::misorientedEdges},
    {"parts", &MeshSoundness::components},
    {"n-against", nullptr}, // per-corner and per-face normals against the winding
};

// A null figure marks the one column that no single member holds: its value is the corner and face
// counts added, so 2 and 3 show as 5.
std::int64_t figureOf(const MeshSoundness& m, const Column& c) {
    return c.figure ? m.*c.figure : m.cornerNormalsAgainst + m.faceNormalsAgainst;
}

// A cell as long as the width or longer is kept whole, never cut; "12" right-aligned in width 5
// gets three spaces in front.
void pad(std::string& line, const std::string& cell, std::size_t width, bool right) {
    if (right && cell.size() < width) line.append(width - cell.size(), ' ');
    line += cell;
    if (!right && cell.size() < width) line.append(width - cell.size(), ' ');
}

void addSums(MeshSoundness& total, const MeshSoundness& m) {
    for (const Column& c : kColumns)
        if (c.figure) total.*c.figure += m.*c.figure;
    // The loop skips the column with a null figure, so its two parts are summed here for figureOf
    // to add up in the scene row.
    total.cornerNormalsAgainst += m.cornerNormalsAgainst;
    total.faceNormalsAgainst += m.faceNormalsAgainst;
    total.area += m.area;
    if (m.hasVolume) total.volume += m.volume;
}

} // namespace

// Insideout is tested before misoriented because an inside-out mesh also fails oriented(); the
// else keeps it to one word. An unsound mesh fails at least one of the three tests, so the text is
// never empty.
std::string verdictText(const MeshSoundness& m) {
    if (m.sound()) return "closed, oriented, clean";
    std::string text;
    auto add = [&text](const char* word) { text += (text.empty() ? "" : ", ") + std::string(word); };
    if (!m.closed()) add("open");
    if (m.insideOut()) add("inside-out");
    else if (!m.oriented()) add("misoriented");
    if (!m.clean()) add("unclean");
    return text;
}

std::string meshTable(const SceneSoundness& scene) {
    if (scene.meshes.empty()) return "  no meshes; " + plural(scene.primitives, "primitive") + " (closed)\n";
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> header = {"mesh"};
    for (const Column& c : kColumns) header.push_back(c.title);
    header.insert(header.end(), {"volume", "area", "verdict"});
    rows.push_back(header);

    MeshSoundness total;
    for (const MeshFinding& mf : scene.meshes) {
        const MeshSoundness& m = mf.figures;
        std::vector<std::string> row = {printable(mf.name.c_str(), 40)};
        for (const Column& c : kColumns) row.push_back(std::to_string(figureOf(m, c)));
        row.push_back(m.hasVolume ? number(m.volume) : "-");
        row.push_back(number(m.area));
        row.push_back(verdictText(m));
        rows.push_back(std::move(row));
        addSums(total, m);
    }
    std::vector<std::string> last = {"scene"};
    for (const Column& c : kColumns) last.push_back(std::to_string(figureOf(total, c)));
    // The empty cell holds the volume column's place; every row needs as many cells as the header,
    // which sizes the widths.
    last.push_back("");
    last.push_back(number(total.area));
    last.push_back(plural(static_cast<long long>(scene.meshes.size()), "mesh") + ": " + std::to_string(scene.closed()) +
                   " closed, " + std::to_string(scene.oriented()) + " oriented, " + std::to_string(scene.clean()) +
                   " clean; " + plural(scene.primitives, "primitive") + " (closed)");
    rows.push_back(std::move(last));

    std::vector<std::size_t> width(header.size(), 0);
    // The last column, the verdict, is not measured, so a long scene summary does not widen the
    // other rows.
    for (const auto& row : rows)
        for (std::size_t i = 0; i + 1 < row.size(); ++i) width[i] = std::max(width[i], row[i].size());
    std::string out;
    for (const auto& row : rows) {
        std::string line = "  ";
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i) line += "  ";
            pad(line, row[i], i + 1 == row.size() ? 0 : width[i], i > 0 && i + 1 < row.size());
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + '\n';
    }
    out += "  (vertices at the same position count as one: welded)\n";
    return out;
}

} // namespace hpscli
