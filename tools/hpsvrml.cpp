// hpsvrml: look at, convert, check and draw VRML 2.0 files with the
// hpsVRML40 library.  Uses the library's public API only.
//
// Conventions: results on standard output, messages on standard error;
// exit status 0 on success, 1 when a file could not be read, had a syntax
// error or could not be written (or, with check --strict, held a mesh that
// is not sound), 2 on bad usage.
//
// The command line is parsed by CLI11.  Its own wording for bad usage is
// replaced by the program's ("unknown option '--colour'", "usage: hpsvrml
// show FILE"), each followed by "Try 'hpsvrml --help'.", so that scripts
// and people see the same messages as before.
#include "Commands.h"
#include "ReadFlags.h"
#include "TextFormat.h"

#include <hpsVRML.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#ifndef HPS_VERSION_STRING
#define HPS_VERSION_STRING "unknown"
#endif

namespace {

using hpscli::Options;

struct Command {
    const char* name;
    int (*run)(const Options&);
    std::size_t minArgs, maxArgs;
    const char* operands;
    const char* description;
};

constexpr std::size_t kMany = static_cast<std::size_t>(-1);

const Command kCommands[] = {
    {"show", hpscli::runShow, 1, 1, "FILE",
     "print the scene as a tree of host nodes, a summary and the error records of the read; "
     "with --json, one document for any number of files"},
    {"convert", hpscli::runConvert, 2, kMany, "IN OUT",
     "read IN and write the scene to OUT as VRML 2.0 (OUT '-': standard output); "
     "IN... DIR writes each file into the directory DIR"},
    {"check", hpscli::runCheck, 1, kMany, "FILE...",
     "read each file (directories are searched); one line per file, then a total"},
    {"render", hpscli::runRender, 2, 2, "FILE OUT.svg",
     "draw what became touchable as a plain SVG picture: a three-quarter view of the whole scene, "
     "flat-shaded, faces painted back to front, with a caption; one polygon per mesh triangle, and per "
     "primitive 6 (box), 128 (sphere), 17 (cone) or 18 (cylinder)"},
};

const Command* findCommand(const std::string& name) {
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

const char kFooter[] =
    "Compressed (gzip) files are read like plain ones.\n"
    "Exit status: 0 success, 1 a file could not be read, had a syntax error or\n"
    "could not be written (check --strict: or a mesh is not closed, oriented and\n"
    "clean), 2 bad usage.\n";

// CLI11's help in this program's words: a lower-case usage line, and each
// command listed with its operands.
class HelpFormat : public CLI::Formatter {
public:
    static constexpr std::size_t kColumn = 24;

    HelpFormat() { column_width(kColumn); }

    std::string make_usage(const CLI::App* app, std::string name) const override {
        const Command* c = app->get_parent() ? findCommand(app->get_name()) : nullptr;
        if (!c) return "usage: " + name + " [options] COMMAND ARGS...\n";
        return "usage: " + name + " [options] " + c->operands + "\n";
    }

    std::string make_subcommand(const CLI::App* sub) const override {
        const Command* c = findCommand(sub->get_name());
        std::string left = sub->get_name() + (c ? std::string(" ") + c->operands : "");
        std::string out = "  " + left;
        if (left.size() + 2 < kColumn) out.append(kColumn - left.size() - 2, ' ');
        else out += "\n" + std::string(kColumn, ' ');
        return out + wrap(sub->get_description()) + "\n";
    }

private:
    // The description cut into lines that fit beside the column of names.
    static std::string wrap(const std::string& text) {
        std::string out, line;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find(' ', at);
            if (end == std::string::npos) end = text.size();
            std::string word = text.substr(at, end - at);
            if (!line.empty() && line.size() + 1 + word.size() > 78 - kColumn) {
                out += line + "\n" + std::string(kColumn, ' ');
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
            at = end + 1;
        }
        return out + line;
    }
};

int usageError(const std::string& text) {
    hpscli::complain(text);
    std::fputs("Try 'hpsvrml --help'.\n", stderr);
    return hpscli::kExitUsage;
}

// A value option and what to say when its value is missing or wrong.
struct ValueOption {
    const char* name;
    const char* needs;
};
const ValueOption kValueOptions[] = {
    {"--errors", "a file name"},
    {"--width", "a number of pixels from 16 to 100000"},
    {"--height", "a number of pixels from 16 to 100000"},
    {"-j", "a number of workers from 1 to 1024"},
    {"--root", "a directory"},
    {"--timeout", "a number of seconds from 1 to 86400"},
};

// What the user typed as text, before it is checked.
struct Typed {
    std::string width, height, jobs, timeout;
};

void addReadFlags(CLI::App& app, Options& o) {
    if (hpscli::readFlags().empty()) return;
    const char* group = "Extended reading (show, check, convert, render)";
    app.add_flag_callback("-x,--extended", [&o] { o.readOptions |= hpscli::allReadFlags(); },
                          "every option below but --single-thread and --large-budget")
        ->group(group);
    for (const hpscli::ReadFlag& f : hpscli::readFlags()) {
        const unsigned bit = f.bit;
        app.add_flag_callback(f.name, [&o, bit] { o.readOptions |= bit; }, f.help)->group(group);
    }
    app.add_option("--root", o.fileRoot, "read Inline and EXTERNPROTO files only inside the tree of DIR")
        ->option_text("DIR")
        ->group(group);
}

// --root: the library confines the files Inlines and EXTERNPROTOs name to
// the directory, for every read of this run (batch workers inherit it).
int setFileRoot(const CLI::App& app, const Options& o) {
    const CLI::Option* root = app.get_option_no_throw("--root");
    if (!root || !root->count()) return 0;
    if (o.fileRoot.empty() || !hpsVRMLSetFileRoot(o.fileRoot.c_str())) return usageError("--root needs a directory");
    return 0;
}

void addGlobalOptions(CLI::App& app, Options& o) {
    app.set_help_flag("-h,--help", "show this help");
    app.add_flag("-q,--quiet", o.quiet, "drop the library's console lines (by default: once each, counted)");
    app.add_flag("-v,--verbose", o.verbose, "print every console line of the library");
    app.add_flag_callback(
        "--version",
        [] {
            std::printf("hpsvrml %s (hpsVRML40 %s, HAPTOS40 %s)\n", HPS_VERSION_STRING, HPS_VERSION_STRING,
                        hpsGetVersion());
            throw CLI::Success();
        },
        "show the version");
    addReadFlags(app, o);
}

// An option that only some commands take.  It is parsed wherever it
// stands, before the command or after it, as it always was, and refused
// afterwards when the command is not one of them.
struct ScopedOption {
    CLI::Option* option;
    std::vector<std::string> commands;
};

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : ", ") + w;
    return out;
}

CLI::Option* scoped(std::vector<ScopedOption>& list, CLI::Option* option, std::vector<std::string> commands) {
    option->group("Options of " + joined(commands));
    list.push_back({option, std::move(commands)});
    return option;
}

std::vector<ScopedOption> addCommandOptions(CLI::App& app, Options& o, Typed& typed) {
    std::vector<ScopedOption> list;
    scoped(list, app.add_flag("--json", o.json, "one JSON document (its form: README.md)"), {"show", "check"});
    scoped(list, app.add_option("-j", typed.jobs, "files read at once (default: one per core)"),
           {"show", "check", "convert"})
        ->option_text("N");
    scoped(list, app.add_option("--timeout", typed.timeout, "seconds a file may take; past them it fails"),
           {"show", "check", "convert", "render"})
        ->option_text("SECONDS");
    scoped(list, app.add_flag_callback("--no-progress", [&o] { o.progress = false; }, "no progress line on a terminal"),
           {"show", "check", "convert"});
    scoped(list, app.add_flag("--mesh", o.mesh, "a table of each mesh's soundness"), {"check"});
    scoped(list, app.add_flag("--strict", o.strict, "exit 1 unless every mesh is closed, oriented, clean"), {"check"});
    scoped(list, app.add_option("--errors", o.errorsReport, "the error report of the last read"), {"check"})
        ->option_text("REPORT");
    scoped(list, app.add_option("--width", typed.width, "picture width in pixels (default 800)"), {"render"})
        ->option_text("N");
    scoped(list, app.add_option("--height", typed.height, "picture height in pixels (default 600)"), {"render"})
        ->option_text("N");
    return list;
}

void addCommand(CLI::App& app, const Command& c, Options& o) {
    CLI::App* sub = app.add_subcommand(c.name, c.description);
    sub->fallthrough();
    sub->allow_extras();
    sub->add_option("operands", o.args, "what the command reads and writes")->type_name(c.operands);
}

// An option given to a command that does not take it.
int misplacedOption(const std::vector<ScopedOption>& list, const std::string& command) {
    for (const ScopedOption& s : list) {
        if (!s.option->count()) continue;
        if (std::find(s.commands.begin(), s.commands.end(), command) == s.commands.end())
            return usageError(s.option->get_name() + " applies to " + joined(s.commands) + " only");
    }
    return 0;
}

// The first word left over that is no operand: an unknown command or option.
int leftOverError(const std::string& word) {
    if (word.size() > 1 && word[0] == '-') return usageError("unknown option '" + hpscli::printable(word.c_str()) + "'");
    return usageError("unknown command '" + hpscli::printable(word.c_str()) + "'");
}

// What CLI11 left of a command's words: after "--" they are operands,
// before it the first is an unknown option.
int takeLeftOvers(const std::vector<std::string>& words, Options& o) {
    bool operands = false;
    for (const std::string& word : words) {
        if (operands) o.args.push_back(word);
        else if (word == "--") operands = true;
        else return leftOverError(word);
    }
    return 0;
}

// The value option that CLI11 found without its one value: the last word,
// with nothing after it, or one given more than once.
const ValueOption* valueOptionAmiss(const CLI::App& app, int argc, char** argv) {
    for (const ValueOption& v : kValueOptions)
        if (argc > 1 && std::strcmp(argv[argc - 1], v.name) == 0) return &v;
    for (const ValueOption& v : kValueOptions)
        if (const CLI::Option* option = app.get_option_no_throw(v.name); option && option->count() > 1) return &v;
    return nullptr;
}

// A value option's missing or repeated value, in this program's words;
// CLI11's own message for anything else.
int argumentError(const CLI::App& app, int argc, char** argv, const CLI::ArgumentMismatch& e) {
    if (const ValueOption* v = valueOptionAmiss(app, argc, argv)) return usageError(std::string(v->name) + " needs " + v->needs);
    return usageError(e.what());
}

bool parsePixels(const std::string& text, int& out) {
    int n = 0;
    if (text.empty()) return true;
    if (!hpscli::parseInt(text, n) || n < 16 || n > 100000) return false;
    out = n;
    return true;
}

// The typed values into Options; 0 when they are fine, else the exit status.
int takeValues(const Typed& typed, Options& o) {
    if (!parsePixels(typed.width, o.width)) return usageError("--width needs a number of pixels from 16 to 100000");
    if (!parsePixels(typed.height, o.height)) return usageError("--height needs a number of pixels from 16 to 100000");
    if (!typed.jobs.empty() && (!hpscli::parseInt(typed.jobs, o.jobs) || o.jobs < 1 || o.jobs > 1024))
        return usageError("-j needs a number of workers from 1 to 1024");
    if (!typed.timeout.empty() &&
        (!hpscli::parseInt(typed.timeout, o.timeout) || o.timeout < 1 || o.timeout > 86400))
        return usageError("--timeout needs a number of seconds from 1 to 86400");
    return 0;
}

int checkOperands(const Command& c, const Options& o) {
    const std::size_t maxArgs = o.json ? kMany : c.maxArgs;
    if (o.args.size() < c.minArgs || o.args.size() > maxArgs)
        return usageError(std::string("usage: hpsvrml ") + c.name + " " + c.operands);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    using namespace hpscli;
    Options o;
    Typed typed;
    CLI::App app("Reads VRML 2.0 files into a HAPTOS scene graph with the hpsVRML40 library.", "hpsvrml");
    app.formatter(std::make_shared<HelpFormat>());
    app.footer(kFooter);
    app.allow_extras();
    app.require_subcommand(0, 1);
    addGlobalOptions(app, o);
    const std::vector<ScopedOption> commandOptions = addCommandOptions(app, o, typed);
    for (const Command& c : kCommands) addCommand(app, c, o);

    // "--errors=" says nothing; CLI11 would take the next word as its value.
    for (int i = 1; i < argc; ++i)
        for (const ValueOption& v : kValueOptions)
            if (std::string(argv[i]) == std::string(v.name) + "=") return usageError(std::string(v.name) + " needs " + v.needs);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ArgumentMismatch& e) {
        return argumentError(app, argc, argv, e);
    } catch (const CLI::ParseError& e) {
        return usageError(e.what());
    }

    const std::vector<CLI::App*> chosen = app.get_subcommands();
    if (chosen.empty() && !app.remaining().empty() && app.remaining().front() == "help") {
        std::fputs(app.help().c_str(), stdout);
        return kExitOk;
    }
    if (!app.remaining().empty()) return leftOverError(app.remaining().front());
    if (chosen.empty()) return usageError("no command given");
    if (int status = takeLeftOvers(chosen.front()->remaining(), o)) return status;
    const Command& command = *findCommand(chosen.front()->get_name());
    if (int status = misplacedOption(commandOptions, command.name)) return status;
    if (int status = takeValues(typed, o)) return status;
    if (const CLI::Option* errors = app.get_option_no_throw("--errors");
        errors && errors->count() && o.errorsReport.empty())
        return usageError("--errors needs a file name");
    if (int status = checkOperands(command, o)) return status;
    if (int status = setFileRoot(app, o)) return status;

    int status = command.run(o);
    releaseReader();
    if (std::fflush(stdout) != 0 && status == kExitOk) status = kExitFailed;
    return status;
}
