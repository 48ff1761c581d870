// The generator behind GenVrml.h: a grid of vertices with two triangles per
// cell for the meshes, and small scene-graph patterns for the other kinds.
#include "GenVrml.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace hpsvrml {
namespace bench {
namespace {

// Collects text and hands it on in large pieces, to a file or to a string.
class Out {
public:
    // A flush comes only after the append that reaches kFlush, so the buffer can overshoot by one
    // piece; the extra 256 bytes keep a short last piece from making it reallocate.
    explicit Out(std::FILE* file) : file_(file) { buf_.reserve(kFlush + 256); }
    // The string must outlive this object, and it holds the whole text only after a flush or the
    // destructor.
    explicit Out(std::string& text) : text_(&text) {}
    // The result is dropped here, so a caller that must know of a write error calls flush() itself
    // first; this second call then finds an empty buffer and writes nothing.
    ~Out() { flush(); }

    Out& operator<<(const char* s) {
        buf_.append(s);
        return maybeFlush();
    }
    Out& operator<<(char c) {
        buf_.push_back(c);
        return maybeFlush();
    }
    Out& operator<<(std::size_t n) {
        // The largest 64-bit value has 20 digits. to_chars writes no terminating NUL, which is why
        // the append goes by the end pointer it returns.
        char tmp[24];
        const auto r = std::to_chars(tmp, tmp + sizeof tmp, n);
        buf_.append(tmp, r.ptr);
        return maybeFlush();
    }
    Out& integer(long long n) {
        char tmp[24];
        const auto r = std::to_chars(tmp, tmp + sizeof tmp, n);
        buf_.append(tmp, r.ptr);
        return maybeFlush();
    }
    // Six significant digits, shortest form ("0.5", "12.3457", "1e-05").
    Out& number(double v) {
        char tmp[32];
        const auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::general, 6);
        buf_.append(tmp, r.ptr);
        return maybeFlush();
    }

    // Failure is sticky: once a write falls short, ok_ stays false and no further fwrite is tried.
    // The buffer is emptied all the same, so a failed run doesn't grow in memory. The result
    // speaks for every piece so far, not just the last.
    bool flush() {
        if (buf_.empty()) return ok_;
        if (file_) {
            ok_ = ok_ && std::fwrite(buf_.data(), 1, buf_.size(), file_) == buf_.size();
        } else {
            text_->append(buf_);
        }
        buf_.clear();
        return ok_;
    }

private:
    static constexpr std::size_t kFlush = 1 << 20;

    Out& maybeFlush() {
        if (buf_.size() >= kFlush) flush();
        return *this;
    }

    std::FILE* file_ = nullptr;
    std::string* text_ = nullptr;
    std::string buf_;
    bool ok_ = true;
};

// A reproducible value in [0, 1) for a grid position.
double noise(std::size_t i, std::size_t j, std::uint32_t salt) {
    // Unsigned 32-bit arithmetic wraps the same way on every machine, so the values are
    // reproducible. The salt gives one grid position several different values, such as a height
    // and two normal components.
    std::uint32_t h = static_cast<std::uint32_t>(i) * 73856093u ^
                      static_cast<std::uint32_t>(j) * 19349663u ^ salt * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // The low 24 bits over 2^24 are exact in a double, and the largest result, 16777215/16777216,
    // stays below 1.
    return (h & 0xffffffu) / 16777216.0;
}

// The cells may hold more triangles than asked for; `triangles` is the number wanted, not columns
// * rows * 2.
struct Grid {
    std::size_t columns; // cells across
    std::size_t rows;    // cells down
    std::size_t triangles;
};

// Makes a nearly square grid with both divisions rounded up, so that it is never too small: 10
// triangles need 5 cells, which gives 2 columns and 3 rows, one cell more than is filled.
Grid gridFor(std::size_t triangles) {
    const std::size_t cells = triangles / 2 + triangles % 2;
    std::size_t columns = static_cast<std::size_t>(std::sqrt(static_cast<double>(cells)));
    // Zero triangles would otherwise divide by zero below; with one column they give zero rows.
    if (columns == 0) columns = 1;
    const std::size_t rows = cells / columns + (cells % columns ? 1 : 0);
    return {columns, rows, triangles};
}

// The "#VRML V2.0 utf8" line has to come first in the file. `what` lands in a comment line, so it
// must not contain a line break.
void header(Out& out, const char* what) {
    out << "#VRML V2.0 utf8\n# genvrml: " << what << "\n\n";
}

// The same cell, as one quad or two triangles, wound alike.
void cell(Out& out, std::size_t a, std::size_t b, std::size_t c, std::size_t d, bool quads, bool both) {
    // Corners a and b lie on one row, c and d below them on the next. The quad goes round the edge
    // as a, c, d, b; the triangles a, c, b and b, c, d share the diagonal b-c and keep the same
    // winding. `both` matters only for triangles.
    if (quads) out << a << ", " << c << ", " << d << ", " << b << ", -1,\n";
    else if (both) out << a << ", " << c << ", " << b << ", -1,\n" << b << ", " << c << ", " << d << ", -1,\n";
    else out << a << ", " << c << ", " << b << ", -1,\n";
}

void mesh(Out& out, std::size_t triangles, bool normals, bool quads = false) {
    // A quad grid covers its triangles in whole cells.
    if (quads) triangles += triangles % 2;
    const Grid g = gridFor(triangles);
    // One more point than cells in a row. The faces below find point (i, j) at index j * across +
    // i, so the points must be written row by row in just this order.
    const std::size_t across = g.columns + 1;
    header(out, quads ? "quad grid" : normals ? "triangle grid with per-vertex normals" : "triangle grid");
    out << "WorldInfo { title \"grid of " << triangles << " triangles\" }\n";
    out << "Shape {\n"
           "  appearance Appearance {\n"
           "    material Material { diffuseColor 0.8 0.7 0.3 specularColor 0.2 0.2 0.2 }\n"
           "  }\n"
           "  geometry IndexedFaceSet {\n"
           "    creaseAngle 0.5\n"
           "    coord Coordinate {\n"
           "      point [\n";
    for (std::size_t j = 0; j <= g.rows; ++j) {
        for (std::size_t i = 0; i < across; ++i) {
            out.number(-50.0 + static_cast<double>(i) * 0.0173205)
                << ' ';
            out.number(noise(i, j, 1) * 2.5 - 1.25) << ' ';
            out.number(40.0 - static_cast<double>(j) * 0.0141421) << ",\n";
        }
    }
    out << "      ]\n"
           "    }\n";
    // No normalIndex is written: with normalPerVertex TRUE the coordIndex values then select the
    // normals too, so these must follow the order and number of the points.
    if (normals) {
        out << "    normal Normal {\n"
               "      vector [\n";
        for (std::size_t j = 0; j <= g.rows; ++j) {
            for (std::size_t i = 0; i < across; ++i) {
                const double x = noise(i, j, 2) * 0.4 - 0.2;
                const double z = noise(i, j, 3) * 0.4 - 0.2;
                // x and z stay within 0.2 of zero, so the root is taken of at least 0.92 and the
                // normal has unit length before its digits are rounded.
                const double y = std::sqrt(1.0 - x * x - z * z);
                out.number(x) << ' ';
                out.number(y) << ' ';
                out.number(z) << ",\n";
            }
        }
        out << "      ]\n"
               "    }\n"
               "    normalPerVertex TRUE\n";
    }
    out << "    coordIndex [\n";
    std::size_t written = 0;
    // Both loops stop at the count, so the last row may stay partly empty; its points are written
    // regardless and simply go unused.
    for (std::size_t j = 0; j < g.rows && written < triangles; ++j) {
        for (std::size_t i = 0; i < g.columns && written < triangles; ++i) {
            const std::size_t a = j * across + i;
            const std::size_t b = a + 1;
            const std::size_t c = a + across;
            const std::size_t d = c + 1;
            // False only for the last cell of an odd count: with 7 triangles the fourth cell
            // starts at written = 6 and gets one triangle.
            const bool both = written + 2 <= triangles;
            cell(out, a, b, c, d, quads, both);
            written += both ? 2 : 1;
        }
    }
    out << "    ]\n"
           "  }\n"
           "}\n";
}

void shapes(Out& out, std::size_t count) {
    static const char* const kGeometry[] = {
        "Box { size 1.5 0.75 2 }",
        "Sphere { radius 0.6 }",
        "Cone { bottomRadius 0.5 height 1.25 }",
        "Cylinder { radius 0.4 height 1.8 }",
    };
    header(out, "primitive shapes under transforms");
    out << "Group {\n  children [\n";
    for (std::size_t n = 0; n < count; ++n) {
        out << "    Transform {\n      translation ";
        // Shapes fill layers of 100 by 100: number 12345 stands at 45 * 2.5 = 112.5, 23 * 2.5 =
        // 57.5 and -2.5.
        out.number(static_cast<double>(n % 100) * 2.5) << ' ';
        out.number(static_cast<double>((n / 100) % 100) * 2.5) << ' ';
        // The integer division is 0 for the first 10000 shapes, and 0 times -2.5 is written as
        // "-0".
        out.number(static_cast<double>(n / 10000) * -2.5) << "\n      rotation 0 1 0 ";
        out.number(noise(n, 0, 4) * 6.28318) << "\n      children [\n";
        out << "        Shape {\n          appearance Appearance {\n"
               "            material Material { diffuseColor ";
        out.number(noise(n, 1, 5)) << ' ';
        out.number(noise(n, 2, 5)) << ' ';
        out.number(noise(n, 3, 5)) << " shininess 0.4 }\n          }\n          geometry ";
        out << kGeometry[n % 4] << "\n        }\n      ]\n    }\n";
    }
    out << "  ]\n}\n";
}

void nesting(Out& out, std::size_t depth) {
    header(out, "deep nesting");
    // Loops instead of recursion, so the depth costs no stack here. Each turn leaves one brace and
    // one bracket open, which the second loop closes in equal number.
    for (std::size_t n = 0; n < depth; ++n) out << "Transform { translation 0 1 0 children [\n";
    out << "Shape { geometry Sphere { radius 1 } }\n";
    for (std::size_t n = 0; n < depth; ++n) out << "] }\n";
}

void defUse(Out& out, std::size_t pairs) {
    header(out, "DEF and USE pairs");
    out << "Group {\n  children [\n";
    for (std::size_t n = 0; n < pairs; ++n) {
        out << "    DEF shape" << n << " Transform { translation ";
        out.number(static_cast<double>(n) * 0.5) << " 0 0 children [ Shape { geometry Box { } } ] }\n";
    }
    // A name must be defined before its USE. With all definitions written first, each USE comes
    // `pairs` entries after its DEF, so a reader has to keep every name.
    for (std::size_t n = 0; n < pairs; ++n) out << "    USE shape" << n << '\n';
    out << "  ]\n}\n";
}

// A prototype of the kind robot models are built from: a transform around
// a shape, with a default, a value and a children field; each instance
// overrides one value and nests one plain shape.
void protos(Out& out, std::size_t instances) {
    header(out, "PROTO instances");
    // The prototype is declared once, ahead of the instances, because a PROTO must be known before
    // its name can serve as a node type.
    out << "PROTO Part [ exposedField SFVec3f translation 0 0 0\n"
           "             exposedField SFColor color 0.8 0.8 0.8\n"
           "             exposedField MFNode children [ ] ] {\n"
           "  Transform { translation IS translation children [\n"
           "    Shape { appearance Appearance { material Material { diffuseColor IS color } }\n"
           "            geometry Box { size 0.2 0.2 0.2 } }\n"
           "    Group { children IS children } ] }\n"
           "}\n";
    out << "Group {\n  children [\n";
    for (std::size_t n = 0; n < instances; ++n) {
        out << "    Part { translation ";
        out.number(static_cast<double>(n % 100) * 0.5) << ' ';
        out.number(static_cast<double>(n / 100) * 0.5) << " 0 children [ Shape { geometry Sphere { radius 0.05 } } ] }\n";
    }
    out << "  ]\n}\n";
}

void generate(Out& out, GenKind kind, std::size_t count) {
    switch (kind) {
    case GenKind::Mesh: mesh(out, count, false); break;
    case GenKind::MeshWithNormals: mesh(out, count, true); break;
    case GenKind::QuadMesh: mesh(out, count, false, true); break;
    case GenKind::Shapes: shapes(out, count); break;
    case GenKind::Nesting: nesting(out, count); break;
    case GenKind::DefUse: defUse(out, count); break;
    case GenKind::Protos: protos(out, count); break;
    }
}

} // namespace

// Matches exactly, case included; `kind` is left untouched when the name is unknown.
bool parseGenKind(const std::string& name, GenKind& kind) {
    struct Name {
        const char* text;
        GenKind kind;
    };
    static const Name kNames[] = {{"mesh", GenKind::Mesh},       {"normals", GenKind::MeshWithNormals},
                                  {"quads", GenKind::QuadMesh},
                                  {"shapes", GenKind::Shapes},   {"nesting", GenKind::Nesting},
                                  {"defuse", GenKind::DefUse}, {"protos", GenKind::Protos}};
    for (const Name& n : kNames) {
        if (name == n.text) {
            kind = n.kind;
            return true;
        }
    }
    return false;
}

bool generateVrml(std::FILE* file, GenKind kind, std::size_t count) {
    Out out(file);
    generate(out, kind, count);
    // Both steps are needed: fwrite may have only filled the C library's buffer, and fflush brings
    // out errors that show up later, such as a full disk. The file stays open for the caller to
    // close.
    return out.flush() && std::fflush(file) == 0;
}

std::string generateVrml(GenKind kind, std::size_t count) {
    std::string text;
    {
        // The inner block ends Out's life before the return; its destructor appends the last
        // piece, without which a short text would come back empty.
        Out out(text);
        generate(out, kind, count);
    }
    return text;
}

std::size_t trianglesForBytes(GenKind kind, std::size_t bytes) {
    // Measured on grids of about 2 million triangles: 41.6 bytes a triangle
    // (points and faces), 56 with normals, 32 as quads; shapes are about 330 bytes each.
    switch (kind) {
    // 41.6 in integers, multiplied before dividing to keep the fraction: 1000000 bytes give
    // 10000000 / 416 = 24038 triangles.
    case GenKind::Mesh: return bytes * 10 / 416;
    case GenKind::MeshWithNormals: return bytes / 56;
    case GenKind::QuadMesh: return bytes * 10 / 320; // about 32 bytes a triangle: one face line per two
    // For this kind the result counts shapes, matching what generateVrml takes as `count`.
    case GenKind::Shapes: return bytes / 330;
    default: return bytes / 64;
    }
}

} // namespace bench
} // namespace hpsvrml
