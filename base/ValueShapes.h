// The field types of a prototype's interface and the shape of their values,
// expanded from the field-type rows of tokens.def.
//
// The expansion stage reads an instance's field values by these shapes to
// find where each ends; the scanner's number lists group their numbers by
// the same sizes (ListFastPath.h asks this table for them).
#pragma once

#include <cstdint>

namespace hpsvrml {

// The codes of the field types (fieldtype::SFVec3f ...), as tokens.def
// numbers them.
namespace fieldtype {
enum FieldType : int {
#define HPS_FIELD_TYPE(name, code, item, size, arity) name = code,
#include "base/tokens.def"
};
} // namespace fieldtype

// What one value of a field type is made of.
enum class ValueItem : std::uint8_t {
    None,   // no field type
    Word,   // numbers, TRUE or FALSE: a word each
    String, // quoted strings
    Node,   // a node, USE name or NULL
    Image,  // width, height and components, then width x height pixels
};

enum class Arity : std::uint8_t { Single, List };

struct ValueShape {
    ValueItem item;
    int size;  // items of one value (0 for an image, whose size it tells)
    bool list; // also takes [ value ... ]
};

// The shape of a value of field type `code`; {None, 0, false} for a code
// that is no field type.
constexpr ValueShape valueShape(int code) {
    switch (code) {
#define HPS_FIELD_TYPE(name, code, item, size, arity) \
    case code: return ValueShape{ValueItem::item, size, Arity::arity == Arity::List};
#include "base/tokens.def"
    default: return ValueShape{ValueItem::None, 0, false};
    }
}

constexpr bool isFieldType(int code) { return valueShape(code).item != ValueItem::None; }

static_assert(valueShape(fieldtype::SFRotation).size == 4 && valueShape(fieldtype::MFColor).list,
              "the field-type rows carry their shapes");

} // namespace hpsvrml
