// hpsReadVRMLFile and hpsReadVRMLFileWithOptions: the read entry points and
// the reader's lifecycle.
//
// The builder of a read stays installed, idle, after the read returns; the
// next read that opens its file (or a call with a null path) replaces it.
// With hps_VRO_Inline the files that Inlines name are read after the file
// holding them, each by a run of its own (InlineFiles.cpp).
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>

#include <sys/stat.h>

#include "builder/SceneBuilder.h"
#include "parser/Parser.h"
#include "base/ApiLock.h"
#include "base/ErrorList.h"
#include "base/EventSink.h"
#include "base/InputSource.h"
#include "base/MeshOrigins.h"
#include "base/Messages.h"
#include "base/ReadBudget.h"
#include "base/ReadPosition.h"
#include "expand/ExternFiles.h"
#include "expand/ProtoExpander.h"
#include "reader/ReadFile.h"
#include "scanner/ListThreads.h"
#include "scanner/Scanner.h"

namespace {

// Memory held back during a read for the ending of one that runs out of it:
// the host's pools keep the blocks of the destroyed scene, so without it the
// one record that says why could not be made either.  Small blocks of the
// sizes that record takes (its message, a block of the list), which the
// allocator hands out again as soon as they are freed; one large block
// would go back to the system instead.
class OutOfMemoryReserve {
public:
    OutOfMemoryReserve() {
        for (std::size_t i = 0; i < kBlocks; ++i) blocks_[i] = std::malloc(kSizes[i % 3]);
    }
    ~OutOfMemoryReserve() { release(); }
    OutOfMemoryReserve(const OutOfMemoryReserve&) = delete;
    OutOfMemoryReserve& operator=(const OutOfMemoryReserve&) = delete;
    void release() {
        for (void*& b : blocks_) {
            std::free(b);
            b = nullptr;
        }
    }

private:
    static constexpr std::size_t kBlocks = 6;
    static constexpr std::size_t kSizes[3] = {32, 512, 1024};
    void* blocks_[kBlocks] = {};
};

void reportNoFile(const char* path) {
    std::cerr << hpsvrml::msg::CouldNotOpenFile << path << std::endl;
    try {
        hpsvrml::recordError(hps_VET_NoFile, -1, path);
    } catch (...) {
        // No room even for the record: the null result says it all.
    }
}

// The one ending of a read that ran out of memory, wherever in the library
// the allocation failed: the partial scene destroyed, one hpsvrml::msg::OutOfMemory
// record.  Memory is there again once the scene is gone; should it still not
// be, the record is lost, but nothing escapes.
void reportOutOfMemory() noexcept {
    try {
        hpsvrml::reportSyntaxError(hpsvrml::currentLine(), hpsvrml::msg::OutOfMemory);
    } catch (...) {
    }
}

// The files EXTERNPROTOs name are read once per read and kept for it alone:
// forgotten as each read begins and ends, however it ends.
class ExternFilesOfRead {
public:
    ExternFilesOfRead() { hpsvrml::expand::forgetExternFiles(); }
    ~ExternFilesOfRead() { hpsvrml::expand::forgetExternFiles(); }
    ExternFilesOfRead(const ExternFilesOfRead&) = delete;
    ExternFilesOfRead& operator=(const ExternFilesOfRead&) = delete;
};

// The read's budget starts from the size of its own file (0 for a pipe).
void startBudget(std::FILE* file, unsigned options) {
    hpsvrml::startReadBudget((options & hps_VRO_LargeBudget) != 0);
    struct stat st;
    if (fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode))
        hpsvrml::countInputFile(st.st_dev, st.st_ino, static_cast<std::size_t>(st.st_size));
}

// The ending of a read past its budget outside a parse (the expansion, the
// Inlines, the bake): as running out of memory ends, with the budget's
// record, unless an inlined file's parse made it already.
void reportOverBudget(const hpsvrml::OverBudget& over) noexcept {
    if (over.recorded) {
        if (hpsvrml::EventSink* builder = hpsvrml::currentBuilder()) builder->destroyPartialScene();
        return;
    }
    try {
        hpsvrml::reportSyntaxError(over.line, over.message.c_str());
    } catch (...) {
    }
}

// The one record of a read that ended for `ending`: past the budget, or out
// of memory (the only other exception a read can meet).
void reportReadEnding(std::exception_ptr ending) noexcept {
    try {
        std::rethrow_exception(ending);
    } catch (const hpsvrml::OverBudget& over) {
        reportOverBudget(over);
    } catch (...) {
        reportOutOfMemory();
    }
}

bool isRegularFile(std::FILE* file) {
    struct stat st;
    return fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
}

// The scanner reads `input` while this lives: however the parse ends, its
// list threads are joined and it lets go of the input before the input goes.
class ScannerInput {
public:
    explicit ScannerInput(hpsvrml::InputSource& input) { hpsvrml::setScannerInput(&input); }
    ~ScannerInput() { hpsvrml::setScannerInput(nullptr); }
    ScannerInput(const ScannerInput&) = delete;
    ScannerInput& operator=(const ScannerInput&) = delete;
};

// Parses `input` into the current builder.  Memory running out throws, to
// the one ending of the read entry.
void parseInput(hpsvrml::InputSource& input) {
    const ScannerInput scanning(input);
    hpsvrml::parseScene();
}

// hps_VRO_Protos: the file's text with its prototype instances expanded is
// what the scanner reads, its lines mapped back to the file's for records.
// The expansion's cost is the first charge against the USE copy limit.
void parseExpanded(std::FILE* file, const char* path, hpsvrml::SceneBuilder* builder) {
    using namespace hpsvrml;
    if (isRegularFile(file)) {
        // A file that holds no PROTO is read as the default read reads it,
        // after one pass that looks for the word; a pipe cannot be read
        // twice, and goes through the expansion, which hands such text on.
        // A plain file is searched where it is mapped, on the threads the
        // read may use for its lists, and that mapping is what the scanner
        // then reads; a gzip file is searched through its inflation.
        int holds;
        {
            InputSource input(file);
            holds = input.mapAndFind(kPrototypeWord, scan::listThreadCount());
            if (holds == 0) {
                parseInput(input);
                return;
            }
        }
        bool mentions = holds == 1;
        if (holds < 0) {
            InputSource probe(file);
            mentions = mentionsPrototypes(probe);
            // Running out of memory ends the read where it happens, even in
            // a pass whose failures the expansion would otherwise meet and
            // report again in their place.
            if (probe.failed() && std::strcmp(probe.failureMessage(), msg::GzipNoMemory) == 0) {
                reportSyntaxError(currentLine(), msg::GzipNoMemory);
                return;
            }
        }
        if (std::fseek(file, 0, SEEK_SET) != 0) {
            reportSyntaxError(1, msg::FileNotRereadable);
            return;
        }
        if (!mentions) {
            InputSource input(file);
            parseInput(input);
            return;
        }
    }
    ExpandedText expanded;
    {
        InputSource source(file);
        if (!expandPrototypes(source, path, useCopyLimit(), expanded)) return;
        if (source.failed()) {
            reportSyntaxError(currentLine(), source.failureMessage());
            return;
        }
    }
    builder->chargeCopyCost(expanded.cost);
    gLineMap = LineMap{expanded.lines.data(), expanded.lines.size()};
    InputSource text(expanded.text.data(), expanded.text.size());
    parseInput(text);
    gLineMap = LineMap{};
}

} // namespace

namespace hpsvrml {

namespace {

// The notes of hps_VRO_ExactTransforms that the files of one read leave,
// for the bake once the scene is whole: each file's builder is gone by then.
struct ExactRead {
    ExactScales scales;
    InlinePlaces places;
    void clear() {
        ExactScales().swap(scales);
        InlinePlaces().swap(places);
    }
};
ExactRead gExact;

} // namespace

// fopen succeeds on a directory on POSIX systems; reading it then fails.  A
// directory is reported like any file that cannot be opened.
std::FILE* openForReading(const char* path) {
    std::FILE* f = std::fopen(path, "r");
    if (!f) return nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

hpsSeparator* readOpenFile(std::FILE* file, const char* path, unsigned options, InlineList* inlines) {
    installCurrentBuilder(nullptr);
    SceneBuilder* builder = new SceneBuilder(options); // running out of memory throws
    installCurrentBuilder(builder);
    setScannerSingleThread((options & hps_VRO_SingleThread) != 0);
    if (options & hps_VRO_Protos) {
        parseExpanded(file, path, builder);
    } else {
        InputSource input(file);
        parseInput(input);
    }
    if (inlines) *inlines = builder->inlinesToRead();
    builder->parseEnded();
    hpsSeparator* root = builder->getRoot(); // null after a syntax error
    if (root && (options & hps_VRO_ExactTransforms)) keepExactScalesOf(*root, builder->getExactScales(), gExact.scales);
    // The scene is the caller's now: should memory run out later in this
    // read (an inlined file, the bake), the builder must not free it too.
    return builder->takeRoot();
}

void noteInlinePlace(const hpsSeparator* place) { gExact.places.insert(place); }

void copyExactNotes(const hpsNode& original, const hpsNode& copy) {
    if (!gExact.scales.empty()) copyExactScales(original, copy, gExact.scales);
}

} // namespace hpsvrml

hpsSeparator* hpsReadVRMLFile(const char* path) { return hpsReadVRMLFileWithOptions(path, hps_VRO_Default); }

hpsSeparator* hpsReadVRMLFileWithOptions(const char* path, unsigned options) {
    using namespace hpsvrml;
    const ApiLock lock; // the scanner, parser and builder are process-wide
    hpsVRMLClearErrors();
    clearMeshOrigins(!path);
    clearMissingNames(!path);
    if (!path) {
        installCurrentBuilder(nullptr);
        return nullptr;
    }
    std::FILE* file = openForReading(path);
    if (!file) {
        reportNoFile(path);
        return nullptr;
    }
    hpsSeparator* root = nullptr;
    const ExternFilesOfRead externFiles;
    OutOfMemoryReserve reserve;
    try {
        startBudget(file, options);
        InlineList inlines;
        root = readOpenFile(file, path, options, (options & hps_VRO_Inline) ? &inlines : nullptr);
        std::fclose(file);
        file = nullptr;
        // The scene is the caller's from here; the files its Inlines name are
        // read by builders of their own.  Its builder goes first: running
        // out of memory from here on frees the scene here, never through
        // the builder too.
        if (root && !inlines.places.empty()) {
            installCurrentBuilder(nullptr);
            readInlines(path, inlines, options);
        }
        if (root) bakeExactTransforms(*root, gExact.scales, gExact.places);
        gExact.clear();
    } catch (...) {
        gExact.clear();
        // Only memory exhaustion and the budget can get here; end as a
        // syntax error does.
        setScannerInput(nullptr);
        gLineMap = LineMap{};
        if (file) std::fclose(file);
        // When an inlined file's read ran out, the holding file's scene was
        // already handed over (its builder is gone): it is freed here.
        delete root;
        root = nullptr;
        reserve.release();
        reportReadEnding(std::current_exception());
    }
    if (!root) clearMeshOrigins(); // their meshes went with the partial scene
    return root;
}
