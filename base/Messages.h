// The library's fixed texts, one constant each, expanded from messages.def.
//
// Arrays rather than pointers, so that a text's length is a constant too
// (sizeof msg::Header - 1).
#pragma once

namespace hpsvrml {
namespace msg {

#define HPS_TEXT(id, text) inline constexpr char id[] = text;
#include "base/messages.def"

} // namespace msg
} // namespace hpsvrml
