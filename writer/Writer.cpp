// hpsWriteBogusVRMLFile: writes the children of a separator as a VRML 2.0
// file, one fixed template per host node class (see Templates.h).
//
// The root separator itself is not written, only its children, at level 0.
// The text goes out in large blocks (LineWriter.h) into a temporary file that
// replaces the target only once it is complete (FileReplacement.h).  A failure to open, write or close the file, or a
// number that no reader could read back (infinity, NaN), makes the call
// return 0 and leaves the target as it was; nothing is thrown to the caller.
#include "writer/Writer.h"

#include <hpsVRML.h>

#include <iostream>
#include <vector>

#include "base/ApiLock.h"
#include "base/FileReplacement.h"
#include "base/Messages.h"
#include "writer/Templates.h"

namespace hpsvrml {

void writeHeader(LineWriter& out) {
    const char* version = hpsGetVersion();
    out.beginUnindented().text(msg::Header).end();
    out.beginUnindented().end();
    out.beginUnindented().text("#").end();
    out.beginUnindented()
        .text("# This file is a VRML 2.0 image of a HAPTOS(R) ")
        .text(version ? version : "")
        .text(" scene graph.")
        .end();
    out.beginUnindented().text("#").end();
    out.beginUnindented().end();
}

namespace {

// One separator whose children are being written: the equivalent of one
// level of recursion in writeChildren.
struct Frame {
    const hpsSeparator* separator;
    int childCount;
    int nextChild;
    bool closesGroup; // false for the separator writeChildren was given
};

void writeLeaf(LineWriter& out, const NodeTemplate& chosen, const hpsTransform& node) {
    switch (chosen.kind) {
    case TemplateKind::Primitive: writePrimitive(out, *chosen.primitive, node); break;
    case TemplateKind::PolygonMesh: writePolygonMesh(out, node); break;
    case TemplateKind::TriangleMesh: writeTriangleMesh(out, node); break;
    case TemplateKind::Group:
    case TemplateKind::None: break;
    }
}

// The line that says why a symbolic link was not written through.
void reportLinkRefusal(const FileReplacement& file, const char* path) {
    switch (file.linkRefusal()) {
    case FileReplacement::LinkRefusal::None: break;
    case FileReplacement::LinkRefusal::Loop: std::cerr << msg::LinkLoop << path << std::endl; break;
    case FileReplacement::LinkRefusal::NoDirectory:
        std::cerr << msg::LinkToNoDirectory << path << " -> " << file.target() << std::endl;
        break;
    }
}

} // namespace

void writeChildren(LineWriter& out, const hpsSeparator* separator) {
    if (!separator) return;
    const int rootCount = separator->getNumChildren();
    if (rootCount <= 0) return;

    std::vector<Frame> stack;
    stack.push_back(Frame{separator, rootCount, 0, false});
    while (!stack.empty() && out.ok()) {
        Frame& top = stack.back();
        if (top.nextChild >= top.childCount) {
            const bool closesGroup = top.closesGroup;
            stack.pop_back();
            if (closesGroup) closeGroup(out);
            continue;
        }
        const hpsTransform* child = top.separator->getChild(top.nextChild++);
        if (!child) continue;

        const NodeTemplate chosen = classifyNode(*child);
        if (chosen.kind != TemplateKind::Group) {
            writeLeaf(out, chosen, *child);
            continue;
        }
        openGroup(out, *child);
        // A plain hpsTransform is written as a group too, with no children.
        const hpsSeparator* nested = dynamic_cast<const hpsSeparator*>(child);
        const int nestedCount = nested ? nested->getNumChildren() : 0;
        if (nestedCount > 0)
            stack.push_back(Frame{nested, nestedCount, 0, true}); // `top` is stale from here
        else
            closeGroup(out);
    }
}

} // namespace hpsvrml

int hpsWriteBogusVRMLFile(const char* path, hpsSeparator* root) {
    using namespace hpsvrml;
    const ApiLock lock; // indentLevel is process-wide
    const int startLevel = indentLevel;
    try {
        // Bytes go to the file as they are, so no locale can reach it; only
        // the writer's own locale-free formatting does.  A new file gets what
        // a text file opened for writing gets, 0666 less the umask; a
        // replaced one keeps its permissions.
        FileReplacement file;
        if (!file.open(path)) {
            std::cerr << msg::CouldNotOpenFile << (path ? path : "") << std::endl;
            reportLinkRefusal(file, path);
            return 0;
        }
        LineWriter out(file.fd());
        writeHeader(out);
        writeChildren(out, root);
        const bool written = out.finish();
        indentLevel = startLevel; // only differs when a failed write stopped the walk
        return file.commit(written) ? 1 : 0;
    } catch (...) {
        // Memory exhaustion in the walk or a mesh's vertex map.
        indentLevel = startLevel;
        return 0;
    }
}
