// hpsvrml render FILE OUT.svg: a picture of what became touchable.
//
// Every primitive (coarsely tessellated, see Tessellation.h) and every mesh
// triangle is placed with its world transform, seen from a fixed
// three-quarter view (from the front right, above), projected orthographic-
// ally, flat-shaded with a light near the eye, and painted back to front
// (DepthOrder.h: centroid depth, corrected where faces overlap).  Nothing is
// culled: the picture has one polygon per face, so a missing face is a face
// the scene does not have.  The framing fits the projected scene into the
// picture above a caption with the file name and the node and triangle
// counts.
#include "Commands.h"
#include "DepthOrder.h"
#include "SceneWalk.h"
#include "Tessellation.h"
#include "TextFormat.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace hpscli {

namespace {

struct Vec {
    double x, y, z;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec unit(Vec a) {
    double n = std::sqrt(dot(a, a));
    return n > 0 ? (1.0 / n) * a : a;
}
Vec vec(const hpsPoint& p) { return {p.x, p.y, p.z}; }

struct Rgb {
    double r, g, b;
};

Rgb baseColor(NodeKind kind) {
    switch (kind) {
    case NodeKind::Cube: return {0.86, 0.55, 0.33};
    case NodeKind::Sphere: return {0.36, 0.58, 0.86};
    case NodeKind::Cone: return {0.50, 0.74, 0.40};
    case NodeKind::Cylinder: return {0.88, 0.74, 0.34};
    default: return {0.70, 0.71, 0.76}; // meshes
    }
}

// The eye looks at the scene from 35 degrees right of the front (+Z) and 25
// degrees above; Y is up, as in VRML.
struct View {
    Vec toEye, right, up, light;
    View() {
        const double az = 35.0 * 3.14159265358979323846 / 180.0;
        const double el = 25.0 * 3.14159265358979323846 / 180.0;
        toEye = {std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el)};
        right = unit(cross(Vec{0, 1, 0}, toEye));
        up = cross(toEye, right);
        light = unit(toEye + 0.6 * up + (-0.4) * right); // from above left of the eye
    }
};

// "#rrggbb" and a terminating NUL into out[8].
void hexColor(std::uint32_t rgb, char* out) {
    static const char digits[] = "0123456789abcdef";
    out[0] = '#';
    for (int i = 0; i < 6; ++i) out[1 + i] = digits[(rgb >> (20 - 4 * i)) & 15];
    out[7] = '\0';
}

class Picture {
public:
    // Adds one polygon given in world coordinates.
    void add(const Vec* p, std::uint32_t n, const Rgb& color) {
        Vec normal{0, 0, 0}; // Newell's method: robust for any planar polygon
        double depth = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            const Vec& a = p[i];
            const Vec& b = p[(i + 1) % n];
            normal.x += (a.y - b.y) * (a.z + b.z);
            normal.y += (a.z - b.z) * (a.x + b.x);
            normal.z += (a.x - b.x) * (a.y + b.y);
            depth += dot(a, view_.toEye);
        }
        depth /= n;
        const std::size_t first = f_.x.size();
        for (std::uint32_t i = 0; i < n; ++i) {
            double sx = dot(p[i], view_.right), sy = -dot(p[i], view_.up), sz = dot(p[i], view_.toEye);
            if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(sz)) {
                f_.x.resize(first);
                f_.y.resize(first);
                f_.z.resize(first);
                ++undrawable_;
                return;
            }
            f_.x.push_back(static_cast<float>(sx));
            f_.y.push_back(static_cast<float>(sy));
            f_.z.push_back(static_cast<float>(sz));
        }
        // Two-sided: VRML faces may wind either way.
        double len = std::sqrt(dot(normal, normal));
        double lambert = len > 0 ? std::abs(dot(normal, view_.light)) / len : 0.5;
        double k = 0.28 + 0.72 * lambert;
        auto channel = [k](double c) {
            return static_cast<std::uint32_t>(std::lround(std::clamp(c * k, 0.0, 1.0) * 255.0));
        };
        f_.first.push_back(static_cast<std::uint32_t>(first));
        f_.count.push_back(n);
        f_.depth.push_back(static_cast<float>(depth));
        rgb_.push_back((channel(color.r) << 16) | (channel(color.g) << 8) | channel(color.b));
    }

    std::size_t undrawable() const { return undrawable_; }

    // Writes the SVG text; false when the file could not be written.
    bool write(std::FILE* f, int width, int height, const std::string& caption) const {
        // Framing: fit the projected bounds into the area above the caption.
        const double margin = 16, captionBand = 34;
        float lox = 0, loy = 0, hix = 0, hiy = 0;
        if (!f_.x.empty()) {
            lox = *std::min_element(f_.x.begin(), f_.x.end());
            hix = *std::max_element(f_.x.begin(), f_.x.end());
            loy = *std::min_element(f_.y.begin(), f_.y.end());
            hiy = *std::max_element(f_.y.begin(), f_.y.end());
        }
        const double areaW = width - 2 * margin, areaH = height - 2 * margin - captionBand;
        const double dx = hix - lox, dy = hiy - loy;
        double scale = 1.0;
        if (dx > 0 || dy > 0) scale = std::min(dx > 0 ? areaW / dx : 1e300, dy > 0 ? areaH / dy : 1e300);
        const double ox = margin + areaW / 2 - scale * (static_cast<double>(lox) + hix) / 2;
        const double oy = margin + areaH / 2 - scale * (static_cast<double>(loy) + hiy) / 2;

        std::string out;
        out.reserve(1u << 20);
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + std::to_string(width) +
               "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
               std::to_string(height) + "\">\n";
        out += "<title>" + caption + "</title>\n";
        out += "<rect width=\"100%\" height=\"100%\" fill=\"#fbfbf8\"/>\n";
        out += "<g stroke-width=\"0.6\" stroke-linejoin=\"round\">\n";
        bool ok = true;
        char color[8];
        for (std::uint32_t face : paintingOrder(f_)) {
            out += "<polygon points=\"";
            for (std::uint32_t i = 0; i < f_.count[face]; ++i) {
                std::size_t at = static_cast<std::size_t>(f_.first[face]) + i;
                if (i) out += ' ';
                appendFixed(out, ox + scale * f_.x[at], 1);
                out += ',';
                appendFixed(out, oy + scale * f_.y[at], 1);
            }
            hexColor(rgb_[face], color);
            out += "\" fill=\"";
            out += color;
            out += "\" stroke=\"";
            out += color;
            out += "\"/>\n";
            if (out.size() > (1u << 20)) {
                ok &= std::fwrite(out.data(), 1, out.size(), f) == out.size();
                out.clear();
            }
        }
        out += "</g>\n";
        if (f_.first.empty())
            out += "<text x=\"" + std::to_string(width / 2) + "\" y=\"" + std::to_string((height - 34) / 2) +
                   "\" text-anchor=\"middle\" font-family=\"sans-serif\" font-size=\"16\" "
                   "fill=\"#888888\">nothing touchable in this scene</text>\n";
        out += "<text x=\"" + std::to_string(static_cast<int>(margin)) + "\" y=\"" + std::to_string(height - 14) +
               "\" font-family=\"sans-serif\" font-size=\"14\" fill=\"#202020\">" + caption + "</text>\n";
        out += "</svg>\n";
        ok &= std::fwrite(out.data(), 1, out.size(), f) == out.size();
        return ok;
    }

private:
    View view_;
    ProjectedFaces f_;
    std::vector<std::uint32_t> rgb_;
    std::size_t undrawable_ = 0;
};

void drawScene(const hpsSeparator* root, Picture& picture) {
    PolygonSoup soup;
    std::vector<Vec> world;
    walkScene(root, [&](const Visit& v) {
        const Rgb color = baseColor(v.kind);
        if (primitiveFaceCount(v.kind) > 0) {
            soup.clear();
            tessellate(*v.node, v.kind, soup);
            world.clear();
            for (const hpsPoint& p : soup.points) world.push_back(vec(v.world->transformPoint(p)));
            std::size_t at = 0;
            for (std::uint32_t n : soup.counts) {
                picture.add(world.data() + at, n, color);
                at += n;
            }
        } else if (v.kind == NodeKind::TriMesh) {
            const hpsTriPolyMesh* mesh = static_cast<const hpsTriPolyMeshHaptic*>(v.node)->getMesh();
            if (!mesh) return;
            const int count = mesh->getNumTriPolys();
            for (int i = 0; i < count; ++i) {
                const hpsTriPoly* t = mesh->getTriPoly(i);
                if (!t || !t->getVertex(0) || !t->getVertex(1) || !t->getVertex(2)) continue;
                Vec p[3];
                for (int k = 0; k < 3; ++k) p[k] = vec(v.world->transformPoint(*t->getVertex(k)));
                picture.add(p, 3, color);
            }
        } else if (v.kind == NodeKind::PolyMesh) {
            const auto* mesh = static_cast<const hpsPolyMesh*>(v.node);
            const int nv = mesh->getNumVertices();
            for (const hpsPolyMesh::Polygon& poly : mesh->polygons) {
                if (std::any_of(poly.v, poly.v + 3, [nv](int k) { return k < 0 || k >= nv; })) continue;
                Vec p[3];
                for (int k = 0; k < 3; ++k)
                    p[k] = vec(v.world->transformPoint(mesh->vertices[static_cast<std::size_t>(poly.v[k])]));
                picture.add(p, 3, color);
            }
        }
    });
}

// The caption's font is 14 pixels; a glyph of a sans-serif font is about
// 0.6 of that wide on average, and the caption has the margin on each side.
constexpr double kCaptionGlyph = 14 * 0.6, kCaptionMargin = 16;

// The path as much as fits beside `tail` characters on a picture `width`
// pixels wide: its end, the file's name, is kept, and "..." marks the cut.
std::string fittedPath(const std::string& path, std::size_t tail, int width) {
    const auto room = static_cast<std::size_t>(std::max(0.0, (width - 2 * kCaptionMargin) / kCaptionGlyph));
    std::size_t chars = 0;
    for (unsigned char c : path) chars += (c & 0xC0) != 0x80;
    if (chars + tail <= room) return path;
    const std::size_t keep = room > tail + 3 ? room - tail - 3 : 1;
    std::size_t at = path.size(), kept = 0;
    while (at > 0 && kept < keep) {
        --at;
        kept += (static_cast<unsigned char>(path[at]) & 0xC0) != 0x80;
    }
    return "..." + path.substr(at);
}

int renderPicture(const Options& o) {
    const std::string& path = o.args[0];
    const std::string& outPath = o.args[1];
    ReadResult r = readScene(path, libraryLines(o), o.readOptions);
    if (!r.scene) {
        complain(printable(path.c_str(), 4096) + ": " + failureReason(path));
        return kExitFailed;
    }
    takeRecords(); // the picture is the result; the records are show's business

    Picture picture;
    drawScene(r.scene.get(), picture);
    if (picture.undrawable())
        complain(printable(path.c_str(), 4096) + ": " + std::to_string(picture.undrawable()) +
                 " faces with coordinates out of range were not drawn");
    SceneSummary s = summarize(r.scene.get());
    const std::string counts = ": " + plural(s.nodes, "node") + ", " + plural(s.triangles, "triangle");
    const std::string caption = xmlText(fittedPath(path, counts.size(), o.width)) + counts;

    std::FILE* f = std::fopen(outPath.c_str(), "wb");
    if (!f) {
        complain(printable(outPath.c_str(), 4096) + ": " + std::strerror(errno));
        return kExitFailed;
    }
    bool ok = picture.write(f, o.width, o.height, caption);
    ok &= std::ferror(f) == 0;
    ok &= std::fclose(f) == 0;
    if (!ok) {
        complain(printable(outPath.c_str(), 4096) + ": could not be written");
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

int runRender(const Options& o) {
    return runReading(o, o.args[0], [&] { return renderPicture(o); });
}

} // namespace hpscli
