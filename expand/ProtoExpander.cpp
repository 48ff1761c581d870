// Prototype expansion over tokens: definitions are kept, instances written
// out as their bodies' first nodes.
//
// Text is handled as ranges of tokens with the context they are read in:
// the prototypes visible there, the instance whose IS they answer to, and
// the DEF names of that instance.  An instance's field values are such ranges
// in the context of the instance, a body's in the context of a new scope
// whose parent is where the prototype was defined; so `f IS g` inside a
// nested instance, a PROTO defined inside a body and a value that is itself
// an instance all come out right without copying text first.
#include "expand/ProtoExpander.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <unordered_map>

#include <sys/stat.h>

#include "base/EventSink.h"
#include "base/ErrorList.h"
#include "base/InputSource.h"
#include "base/LocalFiles.h"
#include "base/Messages.h"
#include "base/ReadBudget.h"
#include "base/ReadPosition.h"
#include "base/ValueShapes.h"
#include "expand/ExpandTokens.h"
#include "expand/ExternFiles.h"

namespace hpsvrml {
namespace {

using expand::Token;
using expand::TokenKind;
using expand::isWord;
using expand::protoWordCode;

// Ends the expansion as a syntax error at `line`, with the token's text as
// the record's message, as the parser records one.
struct ExpandError {
    int line;
    std::string text;
};

[[noreturn]] void failAt(const Token& t) { throw ExpandError{t.line, std::string(t.text)}; }

// Ends the expansion at the first NUL byte of `text`, on its line, as the
// scanner records one.
void failAtNulByte(const std::string& text) {
    const std::size_t nul = text.find('\0');
    if (nul == std::string::npos) return;
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n'));
    throw ExpandError{line, msg::NulByte};
}

struct Proto;
struct Env;
struct LoadedFile;

// The prototypes visible at one place: those defined in this file or body so
// far, then the enclosing ones.  A later definition of a name replaces the
// earlier one from there on.
struct Scope {
    Scope* parent = nullptr;
    std::unordered_map<std::string_view, const Proto*> protos;
    const Proto* find(std::string_view name) const {
        for (const Scope* s = this; s; s = s->parent) {
            const auto it = s->protos.find(name);
            if (it != s->protos.end()) return it->second;
        }
        return nullptr;
    }
};

// The DEF names of one instance's body and what they became: each instance
// has its own nodes, and a USE in its body must copy its own.
struct Renames {
    std::unordered_map<std::string_view, std::string> names;
};

struct Context {
    Scope* scope = nullptr;
    const Env* env = nullptr;    // the instance whose IS this text answers, or null
    Renames* renames = nullptr;  // null outside bodies: names stay as written
    LoadedFile* file = nullptr;
};

// A field value: tokens, and the context they are to be read in.
struct Value {
    const Token* begin = nullptr; // null: none (an event)
    const Token* end = nullptr;
    Context ctx;
};

struct InterfaceField {
    std::string_view name;
    int access = 0; // W_field, W_exposedField, W_eventIn, W_eventOut
    int type = 0;   // fieldtype::SFBool ...
    Value deflt;
};

struct Proto {
    std::string_view name;
    std::vector<InterfaceField> fields;
    const Token* bodyBegin = nullptr;
    const Token* bodyEnd = nullptr;
    Scope* scope = nullptr; // where it was defined
    LoadedFile* file = nullptr;
    bool missing = false; // an EXTERNPROTO that no url resolved

    int fieldIndex(std::string_view n) const {
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].name == n) return static_cast<int>(i);
        return -1;
    }
};

// One instance: its prototype and the value of each interface field.
struct Env {
    const Proto* proto = nullptr;
    std::vector<Value> values;
};

struct LoadedFile {
    std::string path;
    std::string ownText;   // the file read, whose text is its own
    std::string_view text; // ownText, or an external file's as the read keeps it
    expand::TokenizedText tokens;
    Scope scope;
    std::vector<const Proto*> order; // its top-level PROTOs, first first
    bool loading = true;
};

bool hasValue(int access) { return access == expand::W_field || access == expand::W_exposedField; }

// set_x and x_changed are a node's events: an IS on them carries no value.
bool isEventName(std::string_view name) {
    return name.substr(0, 4) == "set_" || (name.size() > 8 && name.substr(name.size() - 8) == "_changed");
}

class Expander {
public:
    Expander(ExpandedText& out, std::size_t costLimit) : out_(out), limit_(costLimit) {}

    void run(std::string text, const char* path);

private:
    // Writing.
    void emit(const Token& t);
    void emitWord(std::string_view text, int line) { emit(Token{TokenKind::Word, text, line}); }
    void chargeText(const Token& t);
    void finish(int lastLine);

    // Reading ranges.
    void emitItems(const Token* p, const Token* end, const Context& ctx);
    const Token* emitBinding(const Token* p, const Token* end, const Token* begin, const Context& ctx);
    const Token* emitInstance(const Proto& proto, const Token* p, const Token* end, const Context& ctx);
    void emitBody(const Proto& proto, const Env& env, int line);
    void emitValue(const Value& v);
    std::string_view renamedDef(std::string_view name, Renames* renames);

    // Definitions.
    const Token* defineProto(const Token* p, const Token* end, const Context& ctx);
    const Token* defineExtern(const Token* p, const Token* end, const Context& ctx);
    const Token* readInterface(const Token* p, const Token* end, const Context& ctx, bool defaults,
                               std::vector<InterfaceField>& fields);
    const Proto* resolveExtern(const Token* urlsBegin, const Token* urlsEnd, const LoadedFile* holder,
                               std::string& tried);
    LoadedFile* load(const std::string& path, const char*& refusal);
    void defineTopLevel(LoadedFile& file);

    Proto& newProto() { return protos_.emplace_back(); }

    ExpandedText& out_;
    std::size_t limit_;
    int depth_ = 0;
    const Proto* open_ = nullptr; // the prototype of the instance being written, innermost
    int openLine_ = 0;            // and the line of that instance
    bool lineEmpty_ = true;
    int line_ = 1; // output line being written
    std::string marker_ = "~";
    unsigned long defCount_ = 0;
    std::deque<Proto> protos_;
    std::map<FileId, std::unique_ptr<LoadedFile>> files_;
};

// --------------------------------------------------------------- extents

const Token* endOfInput(const Token* end) {
    // The parser reports the end of input with an empty text, on the last line.
    throw ExpandError{end[-1].line, ""};
}

// Past the bracket or brace that balances the one at `p`.
const Token* balanced(const Token* p, const Token* end) {
    int depth = 0;
    for (; p < end; ++p) {
        switch (p->kind) {
        case TokenKind::OpenBrace:
        case TokenKind::OpenBracket: ++depth; break;
        case TokenKind::CloseBrace:
        case TokenKind::CloseBracket:
            if (--depth == 0) return p + 1;
            break;
        default: break;
        }
    }
    return endOfInput(end);
}

const Token* need(const Token* p, const Token* end, TokenKind kind) {
    if (p >= end) endOfInput(end);
    if (p->kind != kind) failAt(*p);
    return p;
}

// Past one node: [DEF name] Type { ... }, USE name or NULL.
const Token* nodeEnd(const Token* p, const Token* end) {
    if (p < end && isWord(*p, expand::W_DEF)) need(++p, end, TokenKind::Word), ++p;
    need(p, end, TokenKind::Word);
    if (isWord(*p, expand::W_USE)) return need(p + 1, end, TokenKind::Word) + 1;
    if (isWord(*p, expand::W_NULL)) return p + 1;
    return balanced(need(p + 1, end, TokenKind::OpenBrace), end);
}

// Past one value of a type that is no node and no image: its items, words
// or strings.
const Token* simpleValueEnd(const ValueShape& shape, const Token* p, const Token* end) {
    const TokenKind kind = shape.item == ValueItem::String ? TokenKind::String : TokenKind::Word;
    for (int i = shape.size; i > 0; --i) need(p++, end, kind);
    return p;
}

// An image: width, height and components, then width x height pixels.
const Token* imageEnd(const Token* p, const Token* end) {
    long long size[2] = {0, 0};
    for (long long& s : size) {
        need(p, end, TokenKind::Word);
        s = std::strtoll(std::string(p->text).c_str(), nullptr, 0);
        if (s < 0) failAt(*p);
        ++p;
    }
    need(p++, end, TokenKind::Word);
    const long long pixels = size[0] * size[1];
    if (size[0] > 1 << 20 || size[1] > 1 << 20 || pixels > end - p) endOfInput(end);
    for (long long i = 0; i < pixels; ++i) need(p++, end, TokenKind::Word);
    return p;
}

// Past the value of a field of `type` that begins at `p`: a list's value
// may be a bracketed list of them.
const Token* valueEnd(int type, const Token* p, const Token* end) {
    if (p >= end) endOfInput(end);
    const ValueShape shape = valueShape(type);
    if (shape.list && p->kind == TokenKind::OpenBracket) return balanced(p, end);
    switch (shape.item) {
    case ValueItem::Node: return nodeEnd(p, end);
    case ValueItem::Image: return imageEnd(p, end);
    default: return simpleValueEnd(shape, p, end);
    }
}

// ---------------------------------------------------------------- writing

// Text written for instances costs its bytes against the read's budget: a
// string default of megabytes copied into each of many instances would
// otherwise cost gigabytes, and its one token hardly counts against the
// copy limit.
void Expander::chargeText(const Token& t) {
    // On the line of the instance, naming its prototype.
    try {
        chargeBudget(Budgeted::PrototypeText, t.text.size(), "", openLine_);
    } catch (OverBudget& over) {
        over.message.insert(0, "PROTO " + std::string(open_ ? open_->name : std::string_view()));
        throw;
    }
}

void Expander::emit(const Token& t) {
    if (depth_ > 0) {
        if (++out_.cost > limit_) throw std::bad_alloc();
        chargeText(t);
    }
    if (lineEmpty_) {
        out_.lines[line_] = t.line;
    } else if (t.line != out_.lines[line_]) {
        out_.text += '\n';
        out_.lines.push_back(t.line);
        ++line_;
    } else {
        out_.text += ' ';
    }
    out_.text.append(t.text);
    lineEmpty_ = false;
    if (t.kind != TokenKind::String) return;
    // A string's newlines are lines of the text too.
    int inner = t.line;
    for (const char c : t.text)
        if (c == '\n') {
            out_.lines.push_back(++inner);
            ++line_;
        }
}

// The scanner's end of input falls on the line where the file ends.
void Expander::finish(int lastLine) {
    if (lineEmpty_) {
        out_.lines[line_] = lastLine;
        return;
    }
    out_.text += '\n';
    out_.lines.push_back(lastLine);
    ++line_;
}

// ---------------------------------------------------------------- reading

void Expander::emitItems(const Token* p, const Token* end, const Context& ctx) {
    const Token* const begin = p;
    while (p < end) {
        const Token& t = *p;
        if (t.kind == TokenKind::Word) {
            switch (protoWordCode(t.text)) {
            case expand::W_PROTO: p = defineProto(p, end, ctx); continue;
            case expand::W_EXTERNPROTO: p = defineExtern(p, end, ctx); continue;
            case expand::W_DEF:
                emit(t);
                if (p + 1 < end && p[1].kind == TokenKind::Word) {
                    emitWord(renamedDef(p[1].text, ctx.renames), p[1].line);
                    ++p;
                }
                ++p;
                continue;
            case expand::W_USE:
                emit(t);
                if (p + 1 < end && p[1].kind == TokenKind::Word) {
                    std::string_view name = p[1].text;
                    if (ctx.renames) {
                        const auto it = ctx.renames->names.find(name);
                        if (it != ctx.renames->names.end()) name = it->second;
                    }
                    emitWord(name, p[1].line);
                    ++p;
                }
                ++p;
                continue;
            default: break;
            }
            if (ctx.env && p + 1 < end && isWord(p[1], expand::W_IS)) {
                p = emitBinding(p, end, begin, ctx);
                continue;
            }
            if (p + 1 < end && p[1].kind == TokenKind::OpenBrace) {
                if (const Proto* proto = ctx.scope->find(t.text)) {
                    p = emitInstance(*proto, p, end, ctx);
                    continue;
                }
            }
        }
        emit(t);
        ++p;
    }
}

// `name IS field` in a body, at `p`.  A Script's declaration
// (eventIn SFTime name IS field) keeps its name in any case.
const Token* Expander::emitBinding(const Token* p, const Token* end, const Token* begin, const Context& ctx) {
    const Token& ref = *need(p + 2, end, TokenKind::Word);
    const int index = ctx.env->proto->fieldIndex(ref.text);
    if (index < 0) failAt(ref);
    const InterfaceField& field = ctx.env->proto->fields[index];
    const bool declaration = p > begin && isFieldType(protoWordCode(p[-1].text));
    const bool carriesValue = hasValue(field.access) && !isEventName(p->text);
    if (declaration || carriesValue) emit(*p);
    if (carriesValue) emitValue(ctx.env->values[index]);
    return p + 3;
}

void Expander::emitValue(const Value& v) {
    if (v.begin) emitItems(v.begin, v.end, v.ctx);
}

// The instance `Name { field value ... }` at `p`: its values read by the
// types its interface declares, then its body written with them.
const Token* Expander::emitInstance(const Proto& proto, const Token* p, const Token* end, const Context& ctx) {
    const int line = p->line;
    Env env;
    env.proto = &proto;
    env.values.reserve(proto.fields.size());
    for (const InterfaceField& f : proto.fields) env.values.push_back(f.deflt);
    const Token* q = p + 2;
    for (;;) {
        if (q >= end) endOfInput(end);
        if (q->kind == TokenKind::CloseBrace) break;
        if (q->kind != TokenKind::Word) failAt(*q);
        const int index = proto.fieldIndex(q->text);
        if (index < 0 || !hasValue(proto.fields[index].access)) failAt(*q);
        if (q + 1 < end && isWord(q[1], expand::W_IS)) {
            // An instance inside a body passes on a value of its own instance.
            const Token& ref = *need(q + 2, end, TokenKind::Word);
            const int outer = ctx.env ? ctx.env->proto->fieldIndex(ref.text) : -1;
            if (outer < 0) failAt(ref);
            if (hasValue(ctx.env->proto->fields[outer].access)) env.values[index] = ctx.env->values[outer];
            q += 3;
            continue;
        }
        const Token* valueEndAt = valueEnd(proto.fields[index].type, q + 1, end);
        env.values[index] = Value{q + 1, valueEndAt, ctx};
        q = valueEndAt;
    }
    if (proto.missing) {
        emitWord("NULL", line); // builds nothing, wherever a node may stand
    } else {
        emitBody(proto, env, line);
    }
    return q + 1;
}

// What an instance becomes: the first node of the body, in a scope of the
// instance's own.  PROTOs before it are defined there; the nodes after it
// build nothing, and ROUTEs connect events, which are not simulated.
void Expander::emitBody(const Proto& proto, const Env& env, int line) {
    if (depth_ >= kMaxInstanceDepth)
        throw ExpandError{line, "PROTO " + std::string(proto.name) + msg::ProtoNestedTooDeep +
                                    std::to_string(kMaxInstanceDepth) + " instances"};
    ++depth_;
    const Proto* const outer = open_;
    const int outerLine = openLine_;
    open_ = &proto;
    openLine_ = line;
    Scope scope;
    scope.parent = proto.scope;
    Renames renames;
    const Context ctx{&scope, &env, &renames, proto.file};
    const Token* p = proto.bodyBegin;
    const Token* const end = proto.bodyEnd;
    bool wrote = false;
    while (p < end && !wrote) {
        if (isWord(*p, expand::W_PROTO)) {
            p = defineProto(p, end, ctx);
        } else if (isWord(*p, expand::W_EXTERNPROTO)) {
            p = defineExtern(p, end, ctx);
        } else if (isWord(*p, expand::W_ROUTE)) {
            p += 4;
        } else {
            const Token* node = nodeEnd(p, end);
            emitItems(p, node, ctx);
            wrote = true;
        }
    }
    if (!wrote) emitWord("NULL", line);
    open_ = outer;
    openLine_ = outerLine;
    --depth_;
}

// A DEF in a body gets a name of its instance's own: the name, a marker that
// no word of the file contains, and a count.
std::string_view Expander::renamedDef(std::string_view name, Renames* renames) {
    if (!renames) return name;
    std::string& renamed = renames->names[name];
    renamed = std::string(name) + marker_ + std::to_string(++defCount_);
    return renamed;
}

// ------------------------------------------------------------ definitions

// `[ access Type name [default] ... ]` at `p`; past the closing bracket.
const Token* Expander::readInterface(const Token* p, const Token* end, const Context& ctx, bool defaults,
                                     std::vector<InterfaceField>& fields) {
    need(p++, end, TokenKind::OpenBracket);
    for (;;) {
        if (p >= end) endOfInput(end);
        if (p->kind == TokenKind::CloseBracket) return p + 1;
        InterfaceField f;
        f.access = protoWordCode(p->text);
        if (p->kind != TokenKind::Word || f.access < expand::W_field || f.access > expand::W_eventOut) failAt(*p);
        f.type = protoWordCode(need(++p, end, TokenKind::Word)->text);
        if (!isFieldType(f.type)) failAt(*p);
        f.name = need(++p, end, TokenKind::Word)->text;
        ++p;
        if (defaults && hasValue(f.access)) {
            const Token* valueEndAt = valueEnd(f.type, p, end);
            f.deflt = Value{p, valueEndAt, Context{ctx.scope, nullptr, nullptr, ctx.file}};
            p = valueEndAt;
        }
        fields.push_back(f);
    }
}

// PROTO Name [ interface ] { body }
const Token* Expander::defineProto(const Token* p, const Token* end, const Context& ctx) {
    Proto& proto = newProto();
    proto.name = need(p + 1, end, TokenKind::Word)->text;
    proto.scope = ctx.scope;
    proto.file = ctx.file;
    p = readInterface(p + 2, end, ctx, true, proto.fields);
    const Token* bodyEnd = balanced(need(p, end, TokenKind::OpenBrace), end);
    proto.bodyBegin = p + 1;
    proto.bodyEnd = bodyEnd - 1;
    ctx.scope->protos[proto.name] = &proto;
    if (ctx.file && ctx.scope == &ctx.file->scope) ctx.file->order.push_back(&proto);
    return bodyEnd;
}

// EXTERNPROTO Name [ interface ] urls
const Token* Expander::defineExtern(const Token* p, const Token* end, const Context& ctx) {
    const Token& nameToken = *need(p + 1, end, TokenKind::Word);
    std::vector<InterfaceField> fields;
    p = readInterface(p + 2, end, ctx, false, fields);
    if (p >= end) endOfInput(end);
    const Token* urlsBegin = p;
    const Token* urlsEnd = p->kind == TokenKind::OpenBracket ? balanced(p, end) : need(p, end, TokenKind::String) + 1;
    std::string tried;
    const Proto* found = resolveExtern(urlsBegin, urlsEnd, ctx.file, tried);
    if (!found) {
        Proto& missing = newProto();
        missing.name = nameToken.text;
        missing.fields = std::move(fields);
        missing.missing = true;
        found = &missing;
        const std::string message = "EXTERNPROTO " + std::string(nameToken.text) + msg::ExternProtoNotRead + tried;
        std::cout << msg::WarningPrefix << message << std::endl;
        recordError(hps_VET_NoFile, nameToken.line, message.c_str());
    }
    ctx.scope->protos[nameToken.text] = found;
    return urlsEnd;
}

std::string_view unquoted(std::string_view token) {
    if (!token.empty() && token.front() == '"') token.remove_prefix(1);
    if (!token.empty() && (token.back() == '"' || token.back() == '\n')) token.remove_suffix(1);
    return token;
}

// The definition the first readable url names.  `tried` lists the urls,
// each refused file's with the reason, which quotes nothing of the file.
const Proto* Expander::resolveExtern(const Token* urlsBegin, const Token* urlsEnd, const LoadedFile* holder,
                                     std::string& tried) {
    for (const Token* u = urlsBegin; u < urlsEnd; ++u) {
        if (u->kind != TokenKind::String) continue;
        tried += ' ';
        tried += u->text;
        if (!holder) continue;
        const std::string_view url = unquoted(u->text);
        const char* refusal = "";
        const LoadedFile* file = load(localPathOf(url, holder->path), refusal);
        tried += refusal;
        if (!file) continue;
        const std::string_view protoName = urlFragment(url);
        if (protoName.empty()) {
            if (!file->order.empty()) return file->order.front();
            continue;
        }
        const auto it = file->scope.protos.find(protoName);
        if (it != file->scope.protos.end()) return it->second;
    }
    return nullptr;
}

// The file at `path`, its top-level definitions read (as far as they are,
// when it is one of the files being read: an EXTERNPROTO that leads back).
// A file read for its prototypes is input of the read: its size grows the
// budget, as the file's own does.
void countInputFileAt(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) countInputFile(st.st_dev, st.st_ino, static_cast<std::size_t>(st.st_size));
}

// Null, and why in `refusal` when it was refused, when it cannot be read.
LoadedFile* Expander::load(const std::string& path, const char*& refusal) {
    FileId id;
    const LocalFileStatus status = findLocalFile(path, id);
    if (status == LocalFileStatus::OutsideRoot) refusal = msg::ExternOutsideRoot;
    if (status != LocalFileStatus::Found) return nullptr;
    const auto it = files_.find(id);
    if (it != files_.end()) return it->second.get();
    if (files_.size() > 4 * kMaxInstanceDepth) return nullptr; // a chain of files without end
    const expand::ExternFile& external = expand::externFile(path, id);
    if (external.refusal) {
        refusal = external.refusal;
        return nullptr;
    }
    auto file = std::make_unique<LoadedFile>();
    countInputFileAt(path);
    file->path = path;
    file->text = external.text;
    file->tokens = expand::tokenize(file->text);
    LoadedFile* loaded = file.get();
    files_[id] = std::move(file);
    defineTopLevel(*loaded);
    loaded->loading = false;
    return loaded;
}

// The identity of the file being expanded, for an EXTERNPROTO that leads back
// to it; none for text that comes from no file.
FileId identityOf(const char* path) {
    FileId id;
    struct stat st;
    if (path && stat(path, &st) == 0) id = FileId{st.st_dev, st.st_ino};
    return id;
}

// Only the definitions of a file that an EXTERNPROTO names are read; its
// nodes are not part of this scene.
void Expander::defineTopLevel(LoadedFile& file) {
    const std::vector<Token>& tokens = file.tokens.tokens;
    const Token* p = tokens.data();
    const Token* const end = p + tokens.size();
    const Context ctx{&file.scope, nullptr, nullptr, &file};
    int depth = 0;
    while (p < end) {
        if (depth == 0 && isWord(*p, expand::W_PROTO)) {
            p = defineProto(p, end, ctx);
        } else if (depth == 0 && isWord(*p, expand::W_EXTERNPROTO)) {
            p = defineExtern(p, end, ctx);
        } else {
            if (p->kind == TokenKind::OpenBrace || p->kind == TokenKind::OpenBracket) ++depth;
            if (p->kind == TokenKind::CloseBrace || p->kind == TokenKind::CloseBracket) --depth;
            ++p;
        }
    }
}

// A marker for renamed DEF names that no word of the text contains, so a
// renamed name never meets one written in the file.
std::string markerFor(const std::vector<Token>& tokens) {
    std::string marker = "~";
    for (bool clash = true; clash;) {
        clash = false;
        for (const Token& t : tokens)
            if (t.kind == TokenKind::Word && t.text.find(marker) != std::string_view::npos) {
                clash = true;
                marker += '~';
                break;
            }
    }
    return marker;
}

void Expander::run(std::string text, const char* path) {
    // Without a PROTO or EXTERNPROTO there is nothing to expand: the text
    // goes on as it is, its lines its own (an empty map).
    if (text.find("PROTO") == std::string::npos) {
        out_.text = std::move(text);
        out_.lines.clear();
        return;
    }
    // The scanner would stop at a NUL byte; here the text is read whole
    // first, so the NUL is reported before anything else.
    failAtNulByte(text);
    auto file = std::make_unique<LoadedFile>();
    file->path = path ? path : "";
    file->ownText = std::move(text);
    file->text = file->ownText;
    file->tokens = expand::tokenize(file->text);
    LoadedFile& main = *file;
    files_[identityOf(path)] = std::move(file);
    marker_ = markerFor(main.tokens.tokens);

    out_.text.assign(main.tokens.header);
    out_.lines.assign(2, 0);
    line_ = 1;
    if (!main.tokens.header.empty()) {
        out_.lines[1] = 1;
        out_.lines.push_back(0);
        line_ = 2;
    }
    lineEmpty_ = true;
    const std::vector<Token>& tokens = main.tokens.tokens;
    emitItems(tokens.data(), tokens.data() + tokens.size(), Context{&main.scope, nullptr, nullptr, &main});
    int lastLine = 1;
    for (const char c : main.text) lastLine += c == '\n';
    finish(lastLine);
}

} // namespace

bool mentionsPrototypes(InputSource& input) {
    constexpr const char* kWord = kPrototypeWord;
    constexpr std::size_t kKeep = sizeof kPrototypeWord - 2; // a word split across two blocks
    char buf[(1 << 16) + kKeep];
    std::size_t kept = 0;
    while (const std::size_t n = input.read(buf + kept, sizeof buf - kept)) {
        const std::string_view block(buf, kept + n);
        if (block.find(kWord) != std::string_view::npos) return true;
        kept = std::min(kKeep, block.size());
        std::memmove(buf, buf + block.size() - kept, kept);
    }
    return input.failed();
}

bool expandPrototypes(InputSource& input, const char* path, std::size_t costLimit, ExpandedText& out) {
    Expander expander(out, costLimit);
    try {
        expander.run(expand::readAll(input), path);
    } catch (const std::bad_alloc&) {
        // Ends the read as "out of memory", on the line expanded last.
        gReadPosition.line = out.lines.empty() ? 1 : out.lines.back();
        out = ExpandedText();
        throw;
    } catch (const ExpandError& e) {
        gReadPosition.line = e.line;
        out = ExpandedText();
        reportSyntaxError(e.line, e.text.c_str());
        return false;
    }
    // Where the text ends, for a record about the input itself (a failed
    // source), as the scanner would stand there.
    gReadPosition.line = out.lines.empty() ? 1 + static_cast<int>(std::count(out.text.begin(), out.text.end(), '\n'))
                                           : out.lines.back();
    return true;
}

} // namespace hpsvrml
