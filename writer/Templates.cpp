// Class tests, the group template and the four primitive-shape templates.
//
// The templates are fixed text: a line such as "Transform " + " {" really has
// two blanks before the brace, and the single-axis rotation lines spell their
// axis as "1.0", "0.0" literally.  Files written by earlier releases look the
// same, and tools that read them rely on it.
#include "writer/Templates.h"

#include "base/HostClasses.h"

namespace hpsvrml {

namespace {

// Opens "geometry <Kind>  {" inside "Shape {".
void openShape(LineWriter& out, const char* geometry) {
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

// Width, height and length are the box's x, y and z extents, the order in
// which a Box's size is read.
void writeBoxOf(LineWriter& out, const hpsCube& cube) {
    openShape(out, "geometry Box ");
    out.begin().text("size ").number(cube.getWidth()).text(" ").number(cube.getHeight())
        .text(" ").number(cube.getLength()).end();
    closeShape(out);
}

} // namespace

NodeTemplate classifyNode(const hpsNode& node) {
    const int typeId = node.getTypeId();
    if (passesClassTest(typeId, kSeparatorClass)) return NodeTemplate::Group;
    if (passesClassTest(typeId, kCubeClass)) return NodeTemplate::Box;
    if (passesClassTest(typeId, kConeClass)) return NodeTemplate::Cone;
    if (passesClassTest(typeId, kCylinderClass)) return NodeTemplate::Cylinder;
    if (passesClassTest(typeId, kSphereClass)) return NodeTemplate::Sphere;
    if (passesClassTest(typeId, kPolyMeshClass)) return NodeTemplate::PolygonMesh;
    if (passesClassTest(typeId, kTriPolyMeshHapticClass)) return NodeTemplate::TriangleMesh;
    return NodeTemplate::None;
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

void writeBox(LineWriter& out, const hpsTransform& node) {
    if (const hpsCube* cube = dynamic_cast<const hpsCube*>(&node)) {
        writeBoxOf(out, *cube);
    } else {
        // A plain hpsShape or hpsBoundedHapticObj passes the box's class test
        // but has no size of its own: it is written as the host's default box.
        const hpsCube defaults;
        writeBoxOf(out, defaults);
    }
}

void writeCone(LineWriter& out, const hpsTransform& node) {
    const hpsCone* cone = dynamic_cast<const hpsCone*>(&node);
    if (!cone) return;
    openShape(out, "geometry Cone ");
    out.begin().text("bottomRadius ").number(cone->radius).end();
    out.begin().text("height ").number(cone->height).end();
    closeShape(out);
}

void writeCylinder(LineWriter& out, const hpsTransform& node) {
    const hpsCylinder* cylinder = dynamic_cast<const hpsCylinder*>(&node);
    if (!cylinder) return;
    openShape(out, "geometry Cylinder ");
    out.begin().text("height ").number(cylinder->height).end();
    out.begin().text("radius ").number(cylinder->radius).end();
    closeShape(out);
}

void writeSphere(LineWriter& out, const hpsTransform& node) {
    const hpsSphere* sphere = dynamic_cast<const hpsSphere*>(&node);
    if (!sphere) return;
    openShape(out, "geometry Sphere ");
    out.begin().text("radius ").number(sphere->radius).end();
    closeShape(out);
}

} // namespace hpsvrml
