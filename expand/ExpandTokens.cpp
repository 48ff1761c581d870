#include "expand/ExpandTokens.h"

#include <unordered_map>

#include "base/CharClasses.h"

namespace hpsvrml {
namespace expand {

int protoWordCode(std::string_view text) {
    static const std::unordered_map<std::string_view, int> codes = {
#define HPS_CONTROL(word, meaning) {#word, W_##word},
#include "base/tokens.def"
#define HPS_PROTO_WORD(name, code) {#name, code},
#define HPS_FIELD_TYPE(name, code, item, size, arity) {#name, code},
#include "base/tokens.def"
    };
    // Numbers, most of a file's words, are none of them.
    if (text.empty() || chars::isNumberStart(text[0])) return 0;
    const auto it = codes.find(text);
    return it == codes.end() ? 0 : it->second;
}

namespace {

TokenKind bracketKind(char c) {
    switch (c) {
    case '{': return TokenKind::OpenBrace;
    case '}': return TokenKind::CloseBrace;
    case '[': return TokenKind::OpenBracket;
    default: return TokenKind::CloseBracket;
    }
}

// A string runs over newlines to its closing quote; a backslash escapes the
// character after it.  Without a closing quote the scanner's longest match
// ends at the last newline of the text.
std::size_t stringEnd(std::string_view text, std::size_t i) {
    const std::size_t start = i;
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
            continue;
        }
        if (text[i] == '"') return i + 1;
    }
    const std::size_t newline = text.rfind('\n');
    return newline == std::string_view::npos || newline < start ? text.size() : newline + 1;
}

} // namespace

TokenizedText tokenize(std::string_view text) {
    TokenizedText out;
    std::size_t i = 0;
    int line = 1;
    // The first line goes to the scanner as it is: it judges the header.
    if (!text.empty()) {
        i = text.find('\n');
        i = i == std::string_view::npos ? text.size() : i + 1;
        out.header = text.substr(0, i);
        line = 2;
    }
    while (i < text.size()) {
        const char c = text[i];
        if (chars::isGap(c)) {
            if (c == '\n') ++line;
            ++i;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '"') {
            const std::size_t end = stringEnd(text, i);
            out.tokens.push_back({TokenKind::String, text.substr(i, end - i), line});
            for (std::size_t k = i; k < end; ++k) line += text[k] == '\n';
            i = end;
        } else if (c == '{' || c == '}' || c == '[' || c == ']') {
            out.tokens.push_back({bracketKind(c), text.substr(i, 1), line});
            ++i;
        } else {
            std::size_t end = i + 1;
            while (end < text.size() && !chars::endsRun(text[end])) ++end;
            out.tokens.push_back({TokenKind::Word, text.substr(i, end - i), line});
            i = end;
        }
    }
    return out;
}

} // namespace expand
} // namespace hpsvrml
