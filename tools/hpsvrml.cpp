// hpsvrml: look at, convert, check and draw VRML 2.0 files with the
// hpsVRML40 library.  Uses the library's public API only.
//
// Conventions: results on standard output, messages on standard error;
// exit status 0 on success, 1 when a file could not be read, had a syntax
// error or could not be written, 2 on bad usage.
#include "Commands.h"
#include "ReadFlags.h"
#include "TextFormat.h"

#include <hpsVRML.h>

#include <cstdio>
#include <cstring>
#include <string>

#ifndef HPS_VERSION_STRING
#define HPS_VERSION_STRING "unknown"
#endif

namespace {

const char kUsage[] =
    "usage: hpsvrml [options] COMMAND ARGS...\n"
    "\n"
    "Reads VRML 2.0 files into a HAPTOS scene graph with the hpsVRML40 library.\n"
    "\n"
    "commands:\n"
    "  show FILE          print the scene as a tree of host nodes, a summary\n"
    "                     and the error records of the read\n"
    "  convert IN OUT     read IN and write the scene to OUT as VRML 2.0\n"
    "  check FILE...      read each file; one line per file, then a total\n"
    "  render FILE OUT    draw what became touchable as a plain SVG picture:\n"
    "                     a three-quarter view of the whole scene, flat-shaded,\n"
    "                     faces painted back to front, with a caption; one\n"
    "                     polygon per mesh triangle, and per primitive 6 (box),\n"
    "                     128 (sphere), 17 (cone) or 18 (cylinder)\n"
    "\n"
    "options:\n"
    "  -q, --quiet        drop the library's own console lines (warnings and\n"
    "                     echoed bytes); by default they go to standard error\n"
    "  --errors REPORT    check: write the error report of the last read to REPORT\n"
    "  --no-progress      check: no progress line, even on a terminal\n"
    "  --width N          render: picture width in pixels (default 800)\n"
    "  --height N         render: picture height in pixels (default 600)\n"
    "  -h, --help         show this help\n"
    "  --version          show the version\n";

const char kUsageEnd[] =
    "\n"
    "Compressed (gzip) files are read like plain ones.\n"
    "Exit status: 0 success, 1 a file could not be read, had a syntax error or\n"
    "could not be written, 2 bad usage.\n";

// The usage text, with a line for each extended read option.
void printUsage() {
    std::fputs(kUsage, stdout);
    if (!hpscli::readFlags().empty()) {
        std::fputs("extended reading (show, check, convert, render):\n"
                   "  -x, --extended     every option below\n",
                   stdout);
        for (const hpscli::ReadFlag& f : hpscli::readFlags()) std::printf("  %-18s %s\n", f.name, f.help);
    }
    std::fputs(kUsageEnd, stdout);
}

const hpscli::ReadFlag* findReadFlag(const std::string& arg) {
    for (const hpscli::ReadFlag& f : hpscli::readFlags())
        if (arg == f.name) return &f;
    return nullptr;
}

int usageError(const std::string& text) {
    hpscli::complain(text);
    std::fputs("Try 'hpsvrml --help'.\n", stderr);
    return hpscli::kExitUsage;
}

struct Command {
    const char* name;
    int (*run)(const hpscli::Options&);
    std::size_t minArgs, maxArgs;
    const char* operands;
};

const Command kCommands[] = {
    {"show", hpscli::runShow, 1, 1, "FILE"},
    {"convert", hpscli::runConvert, 2, 2, "IN OUT"},
    {"check", hpscli::runCheck, 1, static_cast<std::size_t>(-1), "FILE..."},
    {"render", hpscli::runRender, 2, 2, "FILE OUT.svg"},
};

enum class OptionMatch { No, Value, MissingValue };

// Matches an option given as "--name VALUE" or "--name=VALUE".
OptionMatch optionValue(int argc, char** argv, int& i, const char* name, std::string& value) {
    std::size_t len = std::strlen(name);
    const char* arg = argv[i];
    if (std::strncmp(arg, name, len) != 0) return OptionMatch::No;
    if (arg[len] == '=') {
        value = arg + len + 1;
        return value.empty() ? OptionMatch::MissingValue : OptionMatch::Value;
    }
    if (arg[len] != '\0') return OptionMatch::No;
    if (i + 1 >= argc) return OptionMatch::MissingValue;
    value = argv[++i];
    return OptionMatch::Value;
}

} // namespace

int main(int argc, char** argv) {
    using namespace hpscli;
    Options o;
    const Command* command = nullptr;
    bool errorsGiven = false, sizeGiven = false;
    bool operandsOnly = false;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        if (operandsOnly || arg.empty() || arg[0] != '-' || arg == "-") {
            if (!command) {
                for (const Command& c : kCommands)
                    if (arg == c.name) command = &c;
                if (arg == "help") {
                    printUsage();
                    return kExitOk;
                }
                if (!command) return usageError("unknown command '" + printable(arg.c_str()) + "'");
            } else {
                o.args.push_back(arg);
            }
        } else if (arg == "--") {
            operandsOnly = true;
        } else if (arg == "-h" || arg == "--help") {
            printUsage();
            return kExitOk;
        } else if (arg == "--version") {
            std::printf("hpsvrml %s (hpsVRML40 %s, HAPTOS40 %s)\n", HPS_VERSION_STRING,
                        HPS_VERSION_STRING, hpsGetVersion());
            return kExitOk;
        } else if (arg == "-q" || arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "-v" || arg == "--verbose") {
            o.verbose = true;
        } else if (arg == "--json") {
            o.json = true;
        } else if (arg == "--mesh") {
            o.mesh = true;
        } else if (arg == "--strict") {
            o.strict = true;
        } else if (OptionMatch m = optionValue(argc, argv, i, "-j", value); m != OptionMatch::No) {
            if (m == OptionMatch::MissingValue || !parseInt(value, o.jobs) || o.jobs < 1)
                return usageError("-j needs a number of workers");
        } else if (arg == "--no-progress") {
            o.progress = false;
        } else if (arg == "-x" || arg == "--extended") {
            o.readOptions |= allReadFlags();
        } else if (const ReadFlag* flag = findReadFlag(arg)) {
            o.readOptions |= flag->bit;
        } else if (OptionMatch m = optionValue(argc, argv, i, "--errors", value); m != OptionMatch::No) {
            if (m == OptionMatch::MissingValue) return usageError("--errors needs a file name");
            o.errorsReport = value;
            errorsGiven = true;
        } else if (arg.compare(0, 7, "--width") == 0 || arg.compare(0, 8, "--height") == 0) {
            const char* name = arg.compare(0, 7, "--width") == 0 ? "--width" : "--height";
            OptionMatch m = optionValue(argc, argv, i, name, value);
            if (m == OptionMatch::No) return usageError("unknown option '" + printable(arg.c_str()) + "'");
            int n = 0;
            if (m == OptionMatch::MissingValue || !parseInt(value, n) || n < 16 || n > 100000)
                return usageError(std::string(name) + " needs a number of pixels from 16 to 100000");
            (name[2] == 'w' ? o.width : o.height) = n;
            sizeGiven = true;
        } else {
            return usageError("unknown option '" + printable(arg.c_str()) + "'");
        }
    }

    if (!command) return usageError("no command given");
    if (errorsGiven && std::strcmp(command->name, "check") != 0)
        return usageError("--errors applies to check only");
    if (sizeGiven && std::strcmp(command->name, "render") != 0)
        return usageError("--width and --height apply to render only");
    const std::size_t maxArgs = o.json ? static_cast<std::size_t>(-1) : command->maxArgs;
    if (o.args.size() < command->minArgs || o.args.size() > maxArgs)
        return usageError(std::string("usage: hpsvrml ") + command->name + " " + command->operands);

    int status = command->run(o);
    releaseReader();
    if (std::fflush(stdout) != 0 && status == kExitOk) status = kExitFailed;
    return status;
}
