// Reading the files that Inlines name (hps_VRO_Inline).
//
// The scanner, the parser and the builder are one per process, so an inlined
// file cannot be read in the middle of the file holding it.  The builder
// leaves a separator in each Inline's place instead, and once the holding
// file is read, each file named is read by a run of its own and its
// top-level nodes are moved into that separator; its own Inlines are
// followed the same way, before its nodes move.
//
// A USE copy of an Inline, or of a group holding one, was made while its
// place was still empty: its own place is filled afterwards with a copy of
// what the original's place holds, the file being read once.  Such copies
// cost what USE copies cost, against the holding file's limit.
//
// Where a url entry leads, and which files may be opened, is
// base/LocalFiles.h's to say.  The first entry that leads to a file that may
// be opened and begins as VRML 2.0 is read; when none does, the record names
// the first entry refused for a reason (outside the file root, no VRML 2.0
// header), or else every entry.  A refused file's text is never read past its
// first bytes, and no record quotes any of it.
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "builder/SceneBuilder.h"
#include "base/ErrorList.h"
#include "base/EventSink.h"
#include "base/LocalFiles.h"
#include "base/Messages.h"
#include "base/MeshOrigins.h"
#include "base/ReadBudget.h"
#include "reader/ReadFile.h"

namespace hpsvrml {

namespace {

// A file nested deeper is not read: the limit msg::InlineTooDeep names.
constexpr int kMaxInlineDepth = 16;
// Nor more files than this in one read (msg::InlineTooMany), which a few
// files inlining each other many times over could otherwise ask for.
constexpr int kMaxInlinedFiles = 1000;

// What the reading of one file's Inlines needs to know of the read.
struct InlineRead {
    unsigned options;
    std::vector<FileId> chain; // the holding files, outermost first
    int filesRead = 0;
};

std::string quotedUrls(const std::vector<std::string>& urls) {
    std::string out;
    for (const std::string& url : urls) out += " \"" + url + "\"";
    return out;
}

// The record of an Inline that is not read, made while reading the
// Inlines of `holder` (named in the message when it is itself inlined).
void recordInline(const InlinePlace& in, const std::string& holderName, const char* text,
                  const std::string& urls) {
    const std::string prefix = holderName.empty() ? std::string() : holderName + ": ";
    recordError(hps_VET_NoFile, in.line, (prefix + text + urls).c_str());
}

// Moves the top-level nodes of `scene` into `place`, in order, and frees
// what is left of `scene`.  Should memory run out, every node is still
// owned by one of the two, so that nothing leaks.
void graft(std::unique_ptr<hpsSeparator> scene, hpsSeparator* place) {
    std::vector<hpsTransform*> nodes;
    nodes.reserve(static_cast<std::size_t>(scene->getNumChildren()));
    for (int i = 0; i < scene->getNumChildren(); ++i)
        if (hpsTransform* child = scene->getChild(i)) nodes.push_back(child);
    for (std::size_t i = nodes.size(); i-- > 0;) scene->removeChild(nodes[i]);
    std::size_t moved = 0;
    try {
        for (; moved < nodes.size(); ++moved) place->addChild(nodes[moved]);
    } catch (...) {
        for (std::size_t i = moved; i < nodes.size(); ++i) delete nodes[i];
        throw;
    }
}

void readInlinesOf(const std::string& holder, const std::string& holderName, const InlineList& inlines,
                   InlineRead& read);

// Fills the place of a USE copy with copies of what its original's place
// holds now (nothing when the original's file could not be read), and gives
// their meshes the records of the meshes they copy.  `cost` is what the
// holding file's copies have cost so far; beyond the limit the read ends as
// running out of memory does, as a USE there would have.
void fillCopy(const InlinePlace& in, std::size_t& cost) {
    const hpsSeparator* original = in.copyOf;
    for (int i = 0; i < original->getNumChildren(); ++i) {
        const hpsTransform* child = original->getChild(i);
        if (!child) continue;
        cost += copyCostOf(child);
        if (cost > useCopyLimit()) throw std::bad_alloc();
        std::unique_ptr<hpsNode> copy(child->Clone());
        hpsTransform* node = copy ? copy->AsTransform() : nullptr;
        if (!node) continue;
        in.place->addChild(node);
        if (node->getParent() != in.place) continue;
        copy.release();
        recordCopiedMeshOrigins(*child, *node);
        copyExactNotes(*child, *node);
    }
    noteInlinePlace(in.place);
}

// Every read of an inlined file costs its size against the read's budget,
// however often the same file is read; its first read also grows the
// budget by that size, as the holding file's size did.
void chargeInlinedFile(const InlinePlace& in, const std::string& holderName, const std::string& url,
                       const struct stat& st, const FileId& id) {
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    countInputFile(id.device, id.inode, size);
    const std::string node = (holderName.empty() ? std::string() : holderName + ": ") + "Inline" + url;
    chargeBudget(Budgeted::InlinedBytes, size, node.c_str(), in.line);
}

// The file that an entry of `in` leads to, opened, with its path, identity
// and url; null when none does, after the record that says why.
std::FILE* openInlineFile(const InlinePlace& in, const std::string& holder, const std::string& holderName,
                          std::string& path, FileId& id, std::string& url) {
    const char* refusal = nullptr;
    std::string refusedUrl;
    for (const std::string& entry : in.urls) {
        path = localPathOf(entry, holder);
        std::FILE* file = nullptr;
        const char* why = nullptr;
        const LocalFileStatus status = openLocalFile(path, file, id);
        if (status == LocalFileStatus::OutsideRoot) why = msg::InlineOutsideRoot;
        if (file && checkVrmlHeader(file) == HeaderCheck::NotVrml) {
            std::fclose(file);
            file = nullptr;
            why = msg::InlineNotVrml;
        }
        url = " \"" + entry + "\"";
        if (file) return file;
        if (why && !refusal) {
            refusal = why;
            refusedUrl = url;
        }
    }
    if (refusal) recordInline(in, holderName, refusal, refusedUrl);
    else recordInline(in, holderName, msg::InlineNotFound, quotedUrls(in.urls));
    return nullptr;
}

// Reads the file of one Inline into its place.
void readInline(const InlinePlace& in, const std::string& holder, const std::string& holderName,
                InlineRead& read) {
    std::string path, url;
    FileId id;
    std::FILE* file = openInlineFile(in, holder, holderName, path, id, url);
    if (!file) return;
    struct stat st {};
    fstat(fileno(file), &st);
    const char* refusal = nullptr;
    for (const FileId& held : read.chain)
        if (held == id) refusal = msg::InlineCycle;
    if (!refusal && static_cast<int>(read.chain.size()) > kMaxInlineDepth) refusal = msg::InlineTooDeep;
    if (!refusal && read.filesRead >= kMaxInlinedFiles) refusal = msg::InlineTooMany;
    if (refusal) {
        std::fclose(file);
        return recordInline(in, holderName, refusal, url);
    }
    ++read.filesRead;
    const std::size_t firstRecord = recordCount();
    const std::size_t firstOrigin = meshOriginCount();
    InlineList inner;
    std::unique_ptr<hpsSeparator> scene;
    try {
        // Closed however the read ends (running out of memory throws).
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
        chargeInlinedFile(in, holderName, url, st, id);
        try {
            scene.reset(readOpenFile(file, path.c_str(), read.options, &inner));
        } catch (OverBudget& over) {
            // Past it before that file's parse (its prototypes): named as
            // its records are.
            if (!over.recorded) over.message.insert(0, path + ": ");
            throw;
        }
    } catch (...) {
        // The records the file made before memory ran out stay, and say
        // which file they are about, as they do when the read goes on.
        nameFileInRecordsFrom(firstRecord, path.c_str());
        throw;
    }
    // The scene is the reader's now: a later failure must not find it in
    // the builder and free it a second time (reportSyntaxError).
    installCurrentBuilder(nullptr);
    // Running out of memory in that file ends this read as anywhere else:
    // no scene, one record (the read entry's), after the file's own.
    const bool outOfMemory = !scene && takeOutOfMemoryRecord();
    nameFileInRecordsFrom(firstRecord, path.c_str());
    if (outOfMemory) throw std::bad_alloc();
    // So does passing the budget, whose record that file's parse made.
    if (!scene && readBudgetSpent()) throw OverBudget{std::string(), -1, true};
    if (!scene) {
        dropMeshOriginsFrom(firstOrigin); // a syntax error, whose record names the file
        return;
    }
    read.chain.push_back(id);
    readInlinesOf(path, path, inner, read);
    read.chain.pop_back();
    deepenMeshOriginsFrom(firstOrigin); // the meshes of its own Inlines go one deeper still
    graft(std::move(scene), in.place);
    noteInlinePlace(in.place);
}

// Originals come before their copies in the list, so each copy finds its
// original's place filled already.
void readInlinesOf(const std::string& holder, const std::string& holderName, const InlineList& inlines,
                   InlineRead& read) {
    std::size_t cost = inlines.copyCost;
    for (const InlinePlace& in : inlines.places) {
        if (in.copyOf) fillCopy(in, cost);
        else readInline(in, holder, holderName, read);
    }
}

} // namespace

void readInlines(const char* holder, const InlineList& inlines, unsigned options) {
    InlineRead read{options, {}, 0};
    struct stat st;
    if (stat(holder, &st) == 0) read.chain.push_back({st.st_dev, st.st_ino});
    readInlinesOf(holder, std::string(), inlines, read);
}

} // namespace hpsvrml
