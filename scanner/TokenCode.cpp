// Keyword lookup and token names, expanded from tokens.def.
#include "TokenCode.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

namespace hpsvrml {
namespace {

// Expands one token list into two tables that are searched in opposite directions. Text goes to a
// code through a hash map over the node and field names alone; a code goes back to its name by a
// walk over the full table.
struct Entry {
    const char* name;
    int32_t code;
};

const Entry kKeywords[] = {
#define HPS_NODE_TYPE(name, code) {#name, code},
#define HPS_FIELD(name, code) {#name, code},
#include "tokens.def"
};

const Entry kAllTokens[] = {
#define HPS_PUNCT(name, code) {#name, code},
#define HPS_NODE_TYPE(name, code) {#name, code},
#define HPS_FIELD(name, code) {#name, code},
#define HPS_VALUE(name, code) {#name, code},
#define HPS_LIST_TYPE(name, code) {#name, code},
#include "tokens.def"
};

const std::unordered_map<std::string_view, int32_t>& keywordMap() {
    static const std::unordered_map<std::string_view, int32_t> map = [] {
        std::unordered_map<std::string_view, int32_t> m;
        // The keys view string literals, which outlive the map. A name listed twice keeps its
        // first code, since emplace leaves an existing entry alone.
        for (const Entry& e : kKeywords) m.emplace(e.name, e.code);
        return m;
    }();
    return map;
}

} // namespace

int32_t keywordCode(const char* text, unsigned length) {
    const auto& map = keywordMap();
    auto it = map.find(std::string_view(text, length));
    return it == map.end() ? 0 : it->second;
}

const char* tokenName(int32_t code) {
    for (const Entry& e : kAllTokens)
        if (e.code == code) return e.name;
    return nullptr;
}

} // namespace hpsvrml
