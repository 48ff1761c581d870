// hpsReadVRMLFile and hpsReadVRMLFileWithOptions: the read entry points and
// the reader's lifecycle.
//
// The builder of a read stays installed, idle, after the read returns; the
// next read that opens its file (or a call with a null path) replaces it.
#include <cstdio>
#include <iostream>
#include <new>

#include <sys/stat.h>

#include "builder/SceneBuilder.h"
#include "parser/Parser.h"
#include "base/ErrorList.h"
#include "base/EventSink.h"
#include "base/InputSource.h"
#include "base/Messages.h"
#include "base/ReadPosition.h"
#include "expand/ProtoExpander.h"
#include "scanner/Scanner.h"

namespace {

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

void reportNoFile(const char* path) {
    std::cerr << hpsvrml::msg::CouldNotOpenFile << path << std::endl;
    hpsvrml::recordError(hps_VET_NoFile, -1, path);
}

bool isRegularFile(std::FILE* file) {
    struct stat st;
    return fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
}

// Parses `input` into the current builder; memory running out ends the read
// as a syntax error does.
void parseInput(hpsvrml::InputSource& input) {
    using namespace hpsvrml;
    try {
        setScannerInput(&input);
        parseScene();
        setScannerInput(nullptr);
    } catch (...) {
        // Only memory exhaustion can get here; end as a syntax error does.
        setScannerInput(nullptr);
        reportSyntaxError(currentLine(), msg::OutOfMemory);
    }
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
        bool mentions;
        {
            InputSource probe(file);
            mentions = mentionsPrototypes(probe);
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
    try {
        InputSource source(file);
        if (!expandPrototypes(source, path, useCopyLimit(), expanded)) return;
        if (source.failed()) {
            reportSyntaxError(currentLine(), source.failureMessage());
            return;
        }
    } catch (...) {
        reportSyntaxError(currentLine(), msg::OutOfMemory);
        return;
    }
    builder->chargeCopyCost(expanded.cost);
    gLineMap = LineMap{expanded.lines.data(), expanded.lines.size()};
    InputSource text(expanded.text.data(), expanded.text.size());
    parseInput(text);
    gLineMap = LineMap{};
}

} // namespace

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
    installCurrentBuilder(nullptr);
    SceneBuilder* builder = new (std::nothrow) SceneBuilder(options);
    installCurrentBuilder(builder);
    hpsSeparator* root = nullptr;
    if (builder) {
        if (options & hps_VRO_Protos) {
            parseExpanded(file, path, builder);
        } else {
            InputSource input(file);
            parseInput(input);
        }
        root = builder->getRoot();
    }
    std::fclose(file);
    return root;
}
