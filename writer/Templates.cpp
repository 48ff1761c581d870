// Class tests, the group template and the primitive shapes' template.
//
// The templates are fixed text: a line such as "Transform " + " {" really has
// two blanks before the brace, and the single-axis rotation lines spell their
// axis as "1.0", "0.0" literally.  Files written by earlier releases look the
// same, and tools that read them rely on it.
#include "writer/Templates.h"

#include <memory>
#include <new>
#include <string_view>

#include "base/HostClasses.h"

namespace hpsvrml {

namespace {

// Opens "geometry <Kind>  {" inside "Shape {".
void openShape(LineWriter& out, std::string_view geometry) {
    out.begin().text("Shape {").end();
    ++indentLevel;
    out.begin().text(geometry).text(" {").end();
    ++indentLevel;
}

void closeShape(LineWriter& out) {
    --indentLevel;
    out.begin().text("}").end();
    --indentLevel;
    out.begin().text("}").end();
}

// The primitive's template with the numbers of `shape`, which is of its
// host class.
void writeShape(LineWriter& out, const Primitive& primitive, const hpsShape& shape) {
    openShape(out, primitive.geometry);
    for (int f = 0; f < primitive.fieldCount; ++f) {
        const PrimitiveField& field = primitive.fields[f];
        out.begin().text(field.line);
        for (int i = 0; i < static_cast<int>(field.kind); ++i) {
            if (i > 0) out.text(" ");
            out.number(field.numbers[i].get(shape));
        }
        out.end();
    }
    closeShape(out);
}

} // namespace

NodeTemplate classifyNode(const hpsNode& node) {
    const int typeId = node.getTypeId();
    if (passesClassTest(typeId, kSeparatorClass)) return {TemplateKind::Group, nullptr};
    for (const Primitive& primitive : kPrimitives)
        if (passesClassTest(typeId, primitive.hostClass)) return {TemplateKind::Primitive, &primitive};
    if (passesClassTest(typeId, kPolyMeshClass)) return {TemplateKind::PolygonMesh, nullptr};
    if (passesClassTest(typeId, kTriPolyMeshHapticClass)) return {TemplateKind::TriangleMesh, nullptr};
    return {TemplateKind::None, nullptr};
}

void openGroup(LineWriter& out, const hpsTransform& node) {
    out.begin().text("Transform ").text(" {").end();
    ++indentLevel;
    // The position folds a center into the translation, so translation,
    // rotation and scale alone give the node's transformation back.
    out.begin().text("translation ").point(node.getPosition()).end();
    writeRotation(out, node);
    out.begin().text("scale ").point(node.getScaleFactor()).end();
    out.begin().text("children [").end();
    ++indentLevel;
}

void closeGroup(LineWriter& out) {
    --indentLevel;
    out.begin().text("]").end();
    --indentLevel;
    out.begin().text("}").end();
}

void writeRotation(LineWriter& out, const hpsTransform& node) {
    hpsPoint angles(0.0, 0.0, 0.0);
    node.getRotationAngles(angles);
    // Exact comparisons: the host gives exact zeros about the axes that a
    // single-axis rotation does not turn.
    if (angles.x == 0.0 && angles.y == 0.0) {
        out.begin().text("rotation 0.0 0.0 1.0 ").number(angles.z).end();
    } else if (angles.y == 0.0 && angles.z == 0.0) {
        out.begin().text("rotation 1.0 0.0 0.0 ").number(angles.x).end();
    } else if (angles.x == 0.0 && angles.z == 0.0) {
        out.begin().text("rotation 0.0 1.0 0.0 ").number(angles.y).end();
    } else {
        hpsVector axis(0.0, 0.0, 1.0);
        double angle = 0.0;
        node.getRotate(axis, angle);
        out.begin().text("rotation ").point(axis).text(" ").number(angle).end();
    }
}

void writePrimitive(LineWriter& out, const Primitive& primitive, const hpsTransform& node) {
    if (const hpsShape* shape = primitive.ofClass(&node)) {
        writeShape(out, primitive, *shape);
    } else if (primitive.writesOthersAsDefaults) {
        // A plain hpsShape or hpsBoundedHapticObj passes the box's class test
        // but has no size of its own: it is written as the host's default box.
        const std::unique_ptr<hpsShape> defaults(primitive.create());
        if (!defaults) throw std::bad_alloc(); // ends the write as memory exhaustion in the walk does
        writeShape(out, primitive, *defaults);
    }
}

} // namespace hpsvrml
