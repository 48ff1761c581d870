// hpsReadVRMLFile and hpsReadVRMLFileWithOptions: the read entry points and
// the reader's lifecycle.
//
// The builder of a read stays installed, idle, after the read returns; the
// next read that opens its file (or a call with a null path) replaces it.
// With hps_VRO_Inline the files that Inlines name are read after the file
// holding them, each by a run of its own (InlineFiles.cpp).
#include <cstdio>
#include <iostream>
#include <new>

#include "builder/SceneBuilder.h"
#include "parser/Parser.h"
#include "base/ErrorList.h"
#include "base/EventSink.h"
#include "base/InputSource.h"
#include "base/Messages.h"
#include "reader/ReadFile.h"
#include "scanner/Scanner.h"

namespace hpsvrml {

namespace {

void reportNoFile(const char* path) {
    std::cerr << msg::CouldNotOpenFile << path << std::endl;
    recordError(hps_VET_NoFile, -1, path);
}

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

hpsSeparator* readOpenFile(std::FILE* file, unsigned options, std::vector<InlinePlace>* inlines) {
    installCurrentBuilder(nullptr);
    SceneBuilder* builder = new (std::nothrow) SceneBuilder(options);
    installCurrentBuilder(builder);
    if (!builder) return nullptr;
    try {
        InputSource input(file);
        setScannerInput(&input);
        parseScene();
        setScannerInput(nullptr);
    } catch (...) {
        // Only memory exhaustion can get here; end as a syntax error does.
        setScannerInput(nullptr);
        reportSyntaxError(currentLine(), msg::OutOfMemory);
    }
    if (inlines) *inlines = builder->getInlines();
    return builder->getRoot();
}

} // namespace hpsvrml

hpsSeparator* hpsReadVRMLFile(const char* path) { return hpsReadVRMLFileWithOptions(path, hps_VRO_Default); }

hpsSeparator* hpsReadVRMLFileWithOptions(const char* path, unsigned options) {
    using namespace hpsvrml;
    hpsVRMLClearErrors();
    if (!path) {
        installCurrentBuilder(nullptr);
        return nullptr;
    }
    std::FILE* file = openForReading(path);
    if (!file) {
        reportNoFile(path);
        return nullptr;
    }
    std::vector<InlinePlace> inlines;
    hpsSeparator* root = readOpenFile(file, options, (options & hps_VRO_Inline) ? &inlines : nullptr);
    std::fclose(file);
    if (root && !inlines.empty()) readInlines(path, inlines, options);
    return root;
}
