// walk_scene: the smallest complete use of hpsVRML40.
//
//   walk_scene [--protos] FILE [COPY.wrl]
//
// Reads FILE (with --protos, its PROTO instances expanded), walks the scene it became and prints one line per host node,
// prints the problems the reader met, optionally writes the scene back out
// as VRML 2.0, and frees everything.  Only the public headers are used.
#include <hpsVRML.h>

#include <iostream>
#include <string>

namespace {

// The exact host class of a node.  Class type ids are valid once
// hpsAssignUniqueId has seen them.
std::string className(const hpsNode& node) {
    struct Class {
        int* id;
        const char* name;
    };
    static const Class classes[] = {
        {&hpsSeparator::hpsSeparatorClassTypeId, "hpsSeparator"},
        {&hpsCube::hpsCubeClassTypeId, "hpsCube"},
        {&hpsSphere::hpsSphereClassTypeId, "hpsSphere"},
        {&hpsCone::hpsConeClassTypeId, "hpsCone"},
        {&hpsCylinder::hpsCylinderClassTypeId, "hpsCylinder"},
        {&hpsTriPolyMeshHaptic::hpsTriPolyMeshHapticClassTypeId, "hpsTriPolyMeshHaptic"},
    };
    for (const Class& c : classes) {
        hpsAssignUniqueId(*c.id);
        if (node.getTypeId() == *c.id) return c.name;
    }
    return "hpsNode";
}

void printNode(const hpsNode& node, int depth) {
    std::cout << std::string(2 * depth, ' ') << className(node);
    if (!node.getName().empty()) std::cout << " \"" << node.getName().c_str() << "\"";
    if (auto* sphere = dynamic_cast<const hpsSphere*>(&node)) std::cout << " radius " << sphere->radius;
    if (auto* cube = dynamic_cast<const hpsCube*>(&node))
        std::cout << " size " << cube->getWidth() << " " << cube->getHeight() << " " << cube->getLength();
    if (auto* cone = dynamic_cast<const hpsCone*>(&node))
        std::cout << " bottomRadius " << cone->radius << " height " << cone->height;
    if (auto* cyl = dynamic_cast<const hpsCylinder*>(&node))
        std::cout << " radius " << cyl->radius << " height " << cyl->height;
    if (auto* mesh = dynamic_cast<const hpsTriPolyMeshHaptic*>(&node))
        std::cout << " " << mesh->getMesh()->getNumTriPolys() << " triangles";
    if (auto* sep = dynamic_cast<const hpsSeparator*>(&node)) {
        // Where the separator puts its children, relative to its parent.
        std::cout << " at " << sep->getPosition();
        std::cout << "\n";
        for (int i = 0; i < sep->getNumChildren(); ++i) printNode(*sep->getChild(i), depth + 1);
        return;
    }
    std::cout << "\n";
}

} // namespace

int main(int argc, char** argv) {
    // Extended reading is a bit of the read options.
    unsigned options = hps_VRO_Default;
    if (argc > 1 && std::string(argv[1]) == "--protos") {
        options |= hps_VRO_Protos;
        --argc;
        ++argv;
    }
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: walk_scene [--protos] FILE [COPY.wrl]\n";
        return 2;
    }

    // Read.  The caller owns the returned scene; null means the file could
    // not be opened or held a syntax error.
    hpsSeparator* scene = hpsReadVRMLFileWithOptions(argv[1], options);

    // Inspect the problems met while reading (popping empties the list).
    const int problems = hpsVRMLGetNumErrors();
    while (hpsVRMLGetNumErrors() > 0) {
        hpsVRMLError e = hpsVRMLPopEarliestError();
        std::cerr << hpsVRMLGetErrorTypeName(e.GetError()) << ": \"" << (e.GetMSG() ? e.GetMSG() : "") << "\" on line "
                  << e.GetLine() << "\n";
    }
    if (!scene) {
        std::cerr << "walk_scene: " << argv[1] << " could not be read\n";
        hpsReadVRMLFile(nullptr); // releases the reader's state
        return 1;
    }

    // Walk.
    printNode(*scene, 0);
    std::cout << problems << " problem(s) reported\n";

    // Write a copy, if asked.
    int status = 0;
    if (argc == 3 && !hpsWriteBogusVRMLFile(argv[2], scene)) {
        std::cerr << "walk_scene: " << argv[2] << " could not be written\n";
        status = 1;
    }

    // Free: deleting the root deletes the whole scene.
    delete scene;
    hpsReadVRMLFile(nullptr);
    return status;
}
