// The scanner's rules, case by case: input text and start condition, giving
// the tokens with their texts and lines, the builder calls of DEF and USE in
// their place among the tokens, and any bytes echoed to standard output.
//
// Every row runs three ways (fast path on, rules alone, one-byte input
// blocks), which must all give the row's trace.
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "ScanTrace.h"
#include "base/TokenCode.h"
#include "scanner/Scanner.h"

namespace {

namespace t = hpsvrml::tok;
using scantest::call;
using scantest::ch;
using scantest::end;
using scantest::Mode;
using scantest::tk;

// Start condition for text at the top of a file. Rows that begin here expect a TC_Header token,
// or, when the text has no header, its first character alone: "Transform { }" gives 'T' and then
// the identifier "ransform", because the keyword is looked for only after that character is taken.
constexpr int32_t kHeader = -1;
// The condition for ordinary scene text, where keywords and number groups are known. PointSetSkip
// passes the same value as a bare 0, so a change here has to be made there as well.
constexpr int32_t kNormal = 0;
// GivesTheTrace replaces this value before it scans, so scantest::scan doesn't receive it. It has
// to differ from kHeader, kNormal and the list type codes, or a row that names that condition in
// `after` would get its `first` instead.
constexpr int32_t kNoChange = -2; // `after` same as `first`

// One case of the table. The rows are filled in by position, so a new field belongs at the end
// with a default value; put elsewhere, it would shift the values of the rows already written. The
// last two fields have defaults, and most rows leave them out.
struct Row {
    // Not owned: the characters have to live until the last test has run, as PrintTo and the test
    // name generator read them. Literal rows point at string literals, generated rows at static
    // vectors. GoogleTest makes this part of the test's name, so it must be unique in the table
    // and hold only letters, digits and underscores.
    const char* name;
    // A std::string, so that it can carry NUL bytes. A plain literal is cut at its first NUL when
    // it is converted, which is why rows with a NUL build their input with z() or with the s()
    // that takes a length.
    std::string input;
    // The condition the scan starts in: kHeader, kNormal or the type code of a list field. The
    // same text can give other tokens under another one: "TRUE" is one TC_Bool under kNormal, but
    // four single characters under TC_MFFloat.
    int32_t first;
    // Builder calls and tokens in one sequence, so their order is checked too. "DEF 12" expects
    // markDefPending first, then the character '1', then the integer "2", then the end: the failed
    // name gives back one character and the rest is scanned afresh. A token's line is the one its
    // text begins on; the line given to end() is the one reached at the end of the input.
    std::vector<std::string> expected;
    // Left out, it still counts: the row then demands that nothing is echoed.
    std::string echoed = std::string();
    // The second condition handed to the scan. Rows that start in kHeader and expect more than the
    // end of the input set it to kNormal, since what follows the header is scene text; list rows
    // leave it out and stay in their list's condition.
    int32_t after = kNoChange;
};

// Failure messages name the row instead of dumping its bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Ends at the first NUL in `text`, as any conversion from a C string does; use the form with a
// length for input that goes on after one.
std::string s(const char* text) { return text; }
// Keeps NUL bytes inside the text. The length must count them but not the literal's own
// terminator: "1 2 3\0 4 5 6" is 5 + 1 + 6 = 12 characters. The blank after \0 matters as well,
// since an octal digit there would become part of the escape.
std::string s(const char* text, std::size_t length) { return std::string(text, length); }
// `before` and `after` with a NUL byte between them.
std::string z(const char* before, const char* after) { return before + std::string(1, '\0') + after; }
// Shorthand for the commonest expectation. It also states that a near miss of a keyword, such as
// "Box1" or "transform", did not come out as that keyword's token.
std::string id(const char* text, int line) { return tk(t::TC_Identifier, text, line); }

// Builds the table on the first call and hands out the same one afterwards. The test parameters
// are copies of these rows, but a copied row still points at the same name characters, so whatever
// holds a generated name has to be static too.
const std::vector<Row>& rows() {
    // A lambda builds the table because part of it is computed: loops append rows after the
    // literal ones, and the result can still be const.
    static const std::vector<Row> kRows = [] {
        std::vector<Row> r = {
            // Keywords are case-sensitive whole words; everything else that
            // looks like a name is an identifier.
            {"KeywordsAndIdentifiers", "Transform transform Transforms true Null", kNormal,
             {tk(t::Transform, "Transform", 1), id("transform", 1), id("Transforms", 1),
              id("true", 1), id("Null", 1), end(1)}},
            {"KeywordThenWordCharacter", "Box+ Box- Box_ Box1 Box.", kNormal,
             {id("Box+", 1), id("Box-", 1), id("Box_", 1), id("Box1", 1), tk(t::Box, "Box", 1),
              ch('.', 1), end(1)}},
            {"NeighbouringFieldNames", "direction directOutput mustEvaluate", kNormal,
             {tk(t::direction, "direction", 1), tk(t::directOutput, "directOutput", 1),
              tk(t::mustEvaluate, "mustEvaluate", 1), end(1)}},
            // Background's image fields in both spellings are one field.
            {"UrlFieldsInBothSpellings", "backURL backUrl topUrl topUrls backurl", kNormal,
             {tk(t::backURL, "backURL", 1), tk(t::backURL, "backUrl", 1), tk(t::topURL, "topUrl", 1),
              id("topUrls", 1), id("backurl", 1), end(1)}},
            {"TypeAndFieldDifferInCase", "Color color Normal normal Material material", kNormal,
             {tk(t::Color, "Color", 1), tk(t::color, "color", 1), tk(t::Normal, "Normal", 1),
              tk(t::normal, "normal", 1), tk(t::Material, "Material", 1),
              tk(t::material, "material", 1), end(1)}},
            {"BoolsAndNull", "TRUE FALSE NULL", kNormal,
             {tk(t::TC_Bool, "TRUE", 1), tk(t::TC_Bool, "FALSE", 1),
              tk(t::TC_NodeReference, "NULL", 1), end(1)}},
            {"SpecialWordsOnlyWhole", "DEFx USE1 Scripts PROTO_ ROUTEs NULLs TRUEly PointSets",
             kNormal,
             {id("DEFx", 1), id("USE1", 1), id("Scripts", 1), id("PROTO_", 1), id("ROUTEs", 1),
              id("NULLs", 1), id("TRUEly", 1), id("PointSets", 1), end(1)}},
            {"OtherControlWordsAndParts",
             "IS ISx TO TOx EXTERNPROTOx FALSEx DE EXTERNPROT Scrip PointSe T", kNormal,
             {id("IS", 1), id("ISx", 1), id("TO", 1), id("TOx", 1), id("EXTERNPROTOx", 1),
              id("FALSEx", 1), id("DE", 1), id("EXTERNPROT", 1), id("Scrip", 1), id("PointSe", 1),
              id("T", 1), end(1)}},
            {"UnderscoreStartsAName", "_a.b", kNormal,
             {id("_a", 1), ch('.', 1), id("b", 1), end(1)}},
            // An identifier begins with any printable character but the
            // digits and " # ' + , - . [ \ ] { }; digits, "+" and "-" may
            // follow.
            {"IdentifiersOfEveryKind", "_v2%0_1 _@PATCH_1 a:b (x) ;y! $%&*/<=>?^`|~ a+-1", kNormal,
             {id("_v2%0_1", 1), id("_@PATCH_1", 1), id("a:b", 1), id("(x)", 1), id(";y!", 1),
              id("$%&*/<=>?^`|~", 1), id("a+-1", 1), end(1)}},
            {"KeywordThenIdentifierCharacter", "Transform% Box@ Group: Shape)", kNormal,
             {id("Transform%", 1), id("Box@", 1), id("Group:", 1), id("Shape)", 1), end(1)}},
            {"IdentifierEndsAtTheExcluded", "a\"b\" c#d\ne'f g\\h i[j] k{l}", kNormal,
             {id("a", 1), tk(t::TC_String, "\"b\"", 1), id("c", 1), id("e", 2), ch('\'', 2),
              id("f", 2), id("g", 2), ch('\\', 2), id("h", 2), id("i", 2),
              tk(t::TC_OpenBracket, "[", 2), id("j", 2), tk(t::TC_CloseBracket, "]", 2), id("k", 2),
              tk(t::TC_OpenBrace, "{", 2), id("l", 2), tk(t::TC_CloseBrace, "}", 2), end(2)}},

            // Single numbers under NORMAL: integers first, then numbers.
            {"Integer", "7", kNormal, {tk(t::TC_Int32, "7", 1), end(1)}},
            {"NegativeInteger", "-7", kNormal, {tk(t::TC_Int32, "-7", 1), end(1)}},
            {"PlusMakesAFloat", "+7", kNormal, {tk(t::TC_Float, "+7", 1), end(1)}},
            {"PointMakesAFloat", "7.0", kNormal, {tk(t::TC_Float, "7.0", 1), end(1)}},
            {"LeadingPoint", ".5", kNormal, {tk(t::TC_Float, ".5", 1), end(1)}},
            {"NegativeLeadingPoint", "-.5", kNormal, {tk(t::TC_Float, "-.5", 1), end(1)}},
            {"Exponent", "1E-5", kNormal, {tk(t::TC_Float, "1E-5", 1), end(1)}},
            {"HexPrefixAlone", "0x", kNormal, {tk(t::TC_Int32, "0x", 1), end(1)}},
            {"Hex", "0X1fA", kNormal, {tk(t::TC_Int32, "0X1fA", 1), end(1)}},
            {"NoSignedHex", "-0x5", kNormal,
             {tk(t::TC_Int32, "-0", 1), id("x5", 1), end(1)}},
            {"ExponentWithoutDigits", "1e", kNormal,
             {tk(t::TC_Int32, "1", 1), id("e", 1), end(1)}},
            {"SignAlone", "+", kNormal, {ch('+', 1), end(1)}},

            // A number may end in its point, with or without an exponent;
            // a point alone, or a second point right after it, is a stray
            // character, and the number ends before the first.
            {"TrailingPoint", "1.", kNormal, {tk(t::TC_Float, "1.", 1), end(1)}},
            {"TrailingPointWithExponent", "1.e2 -1.E-3 +2.e+1", kNormal,
             {tk(t::TC_Vec3f, "1.e2 -1.E-3 +2.e+1", 1), end(1)}},
            {"TrailingPointThenBracket", "1.]", kNormal,
             {tk(t::TC_Float, "1.", 1), tk(t::TC_CloseBracket, "]", 1), end(1)}},
            {"TrailingPointsAndComma", "1.,2.", kNormal, {tk(t::TC_Vec2f, "1.,2.", 1), end(1)}},
            {"TrailingPointThenExponentLetterAlone", "1.e", kNormal,
             {tk(t::TC_Float, "1.", 1), id("e", 1), end(1)}},
            {"PointAlone", ". -. +.", kNormal, {ch('.', 1), ch('-', 1), ch('.', 1), ch('+', 1), ch('.', 1), end(1)}},
            {"TwoPointsAfterDigits", "1..2", kNormal,
             {tk(t::TC_Int32, "1", 1), ch('.', 1), tk(t::TC_Float, ".2", 1), end(1)}},
            {"TwoPointsAfterSignedDigits", "+1..2", kNormal,
             {tk(t::TC_Float, "+1", 1), ch('.', 1), tk(t::TC_Float, ".2", 1), end(1)}},
            {"TwoPointsEndAGroup", "0 0 1..2", kNormal,
             {tk(t::TC_Vec3f, "0 0 1", 1), ch('.', 1), tk(t::TC_Float, ".2", 1), end(1)}},

            // Number groups under NORMAL: the longest group wins, gaps kept.
            {"SevenNumbers", "1 2 3 4 5 6 7", kNormal,
             {tk(t::TC_Rotation, "1 2 3 4", 1), tk(t::TC_Vec3f, "5 6 7", 1), end(1)}},
            {"CommasStayInTheText", "1, 2, 3", kNormal, {tk(t::TC_Vec3f, "1, 2, 3", 1), end(1)}},
            {"TwoNumbers", "1.5 -2", kNormal, {tk(t::TC_Vec2f, "1.5 -2", 1), end(1)}},
            {"GroupOverLinesAndComments", "1 # one\n2\nBox", kNormal,
             {tk(t::TC_Vec2f, "1 # one\n2", 1), tk(t::Box, "Box", 3), end(3)}},
            {"HexEndsAGroup", "0x1F 2", kNormal,
             {tk(t::TC_Int32, "0x1F", 1), tk(t::TC_Int32, "2", 1), end(1)}},

            {"Punctuation", "{ } [ ]", kNormal,
             {tk(t::TC_OpenBrace, "{", 1), tk(t::TC_CloseBrace, "}", 1),
              tk(t::TC_OpenBracket, "[", 1), tk(t::TC_CloseBracket, "]", 1), end(1)}},
            {"OtherCharacters", s("\\ '\v\f\x7f"), kNormal,
             {ch('\\', 1), ch('\'', 1), ch('\v', 1), ch('\f', 1), ch('\x7f', 1), end(1)}},
            // A NUL byte is a token of its own code, on its line, and the
            // input goes on after it.  A word, string or group that it
            // breaks off is skipped up to it, so that the parser meets the
            // NUL; a comment ends before it.
            {"NulIsAToken", z("Box ", "Sphere\n") + '\0', kNormal,
             {tk(t::Box, "Box", 1), tk(hpsvrml::kNulByteCode, "", 1), tk(t::Sphere, "Sphere", 1),
              tk(hpsvrml::kNulByteCode, "", 2), end(2)}},
            {"NulAfterAWord", z("Box", "Sphere"), kNormal,
             {tk(hpsvrml::kNulByteCode, "", 1), tk(t::Sphere, "Sphere", 1), end(1)}},
            {"NulInsideCommentsAndStrings", z("# a", "b\n") + z("\"c\nd", "e\" Box"), kNormal,
             {tk(hpsvrml::kNulByteCode, "", 1), id("b", 1), tk(hpsvrml::kNulByteCode, "", 3), id("e", 3),
              ch('"', 3), tk(t::Box, "Box", 3), end(3)}},
            {"NulAfterAnEscapeInAString", z("\"a\\", "\" Box"), kNormal,
             {tk(hpsvrml::kNulByteCode, "", 1), ch('"', 1), tk(t::Box, "Box", 1), end(1)}},
            {"NulInsideAGroup", z("1 2\n", " 3"), kNormal,
             {tk(hpsvrml::kNulByteCode, "", 2), tk(t::TC_Int32, "3", 2), end(2)}},
            {"NulAfterARotation", z("1 2 3 4 ", ""), kNormal,
             {tk(t::TC_Rotation, "1 2 3 4", 1), tk(hpsvrml::kNulByteCode, "", 1), end(1)}},
            {"NulInAScriptBody", z("Script { \"}", "\n} Box"), kNormal,
             {tk(hpsvrml::kNulByteCode, "", 1), tk(t::TC_CloseBrace, "}", 2), tk(t::Box, "Box", 2), end(2)},
             std::string(), kNormal},
            {"NulInARoute", z("ROUTE a.", "b TO c.d"), kNormal,
             {tk(hpsvrml::kNulByteCode, "", 1), id("b", 1), id("TO", 1), id("c", 1), ch('.', 1), id("d", 1),
              end(1)}},
            {"LinesAndCarriageReturns", "Box\r\n\r\n  Sphere\n", kNormal,
             {tk(t::Box, "Box", 1), tk(t::Sphere, "Sphere", 3), end(4)}},

            // Strings: no escapes, several lines, the newline fallback.
            {"String", "\"a b\" x", kNormal,
             {tk(t::TC_String, "\"a b\"", 1), id("x", 1), end(1)}},
            {"EmptyString", "\"\"", kNormal, {tk(t::TC_String, "\"\"", 1), end(1)}},
            {"StringOverTwoLines", "\"a\nb\" x", kNormal,
             {tk(t::TC_String, "\"a\nb\"", 1), id("x", 2), end(2)}},
            {"UnclosedStringEndsAtTheLastNewline", "\"a\nb\nc", kNormal,
             {tk(t::TC_String, "\"a\nb\n", 1), id("c", 3), end(3)}},
            {"UnclosedStringWithoutNewline", "\"abc", kNormal, {ch('"', 1), id("abc", 1), end(1)}},
            {"BackslashEscapesTheQuote", "\"a\\\"b\" c", kNormal,
             {tk(t::TC_String, "\"a\\\"b\"", 1), id("c", 1), end(1)}},
            {"EscapedBackslashThenTheQuote", "\"a\\\\\" c", kNormal,
             {tk(t::TC_String, "\"a\\\\\"", 1), id("c", 1), end(1)}},
            {"BackslashEscapesANewline", "\"a\\\nb\"", kNormal,
             {tk(t::TC_String, "\"a\\\nb\"", 1), end(2)}},

            // The header: the whole leading run of blanks, newlines, comments.
            {"HeaderWithCommentAndBlankLine", "#VRML V2.0 utf8\n# comment\n\nTransform", kHeader,
             {tk(t::TC_Header, "#VRML V2.0 utf8", 1), // the first 15 characters: what the check reads
              tk(t::Transform, "Transform", 4), end(4)},
             "", kNormal},
            {"EmptyFile", "", kHeader, {end(1)}},
            {"HeaderAlone", "#VRML V2.0 utf8", kHeader,
             {tk(t::TC_Header, "#VRML V2.0 utf8", 1), end(1)}, "", kNormal},
            {"HeaderAfterBlankLine", " \n#VRML V2.0 utf8\n", kHeader,
             {tk(t::TC_Header, " \n#VRML V2.0 ut", 1), end(3)}, "", kNormal},
            {"NoHeader", "Transform { }", kHeader,
             {ch('T', 1), id("ransform", 1), tk(t::TC_OpenBrace, "{", 1),
              tk(t::TC_CloseBrace, "}", 1), end(1)},
             "", kNormal},
            {"ByteOrderMarkIsEchoed", "\xEF\xBB\xBF#VRML V2.0 utf8\nGroup", kHeader,
             {tk(t::TC_Header, "#VRML V2.0 utf8", 1), tk(t::Group, "Group", 2), end(2)},
             "\xEF\xBB\xBF", kNormal},
            {"Utf8InHeaderComment", "#VRML V2.0 utf8 \xC3\xA9t\xC3\xA9\nGroup", kHeader,
             {tk(t::TC_Header, "#VRML V2.0 utf8", 1),
              tk(t::Group, "Group", 2), end(2)},
             "", kNormal},

            // Number lists: one element per token; "[" is a plain character.
            {"FloatList", "1 -2.5 .5 1. 3e2 1.E-3]", t::TC_MFFloat,
             {tk(t::TC_Float, "1", 1), tk(t::TC_Float, "-2.5", 1), tk(t::TC_Float, ".5", 1),
              tk(t::TC_Float, "1.", 1), tk(t::TC_Float, "3e2", 1), tk(t::TC_Float, "1.E-3", 1),
              tk(t::TC_CloseBracket, "]", 1), end(1)}},
            {"FloatListTwoPoints", "1..2 .", t::TC_MFFloat,
             {tk(t::TC_Float, "1", 1), ch('.', 1), tk(t::TC_Float, ".2", 1), ch('.', 1), end(1)}},
            {"Vec3ListTrailingPoints", "1. 2. 3.,4 5 6.]", t::TC_MFVec3f,
             {tk(t::TC_Vec3f, "1. 2. 3.", 1), tk(t::TC_Vec3f, "4 5 6.", 1),
              tk(t::TC_CloseBracket, "]", 1), end(1)}},
            {"Vec3ListTwoPointsEndTheGroup", "1 2 3..4", t::TC_MFVec3f,
             {tk(t::TC_Vec3f, "1 2 3", 1), ch('.', 1), ch('.', 1), ch('4', 1), end(1)}},
            {"Vec2ListTrailingPoints", "0. 1.e1 ]", t::TC_MFVec2f,
             {tk(t::TC_Vec2f, "0. 1.e1", 1), tk(t::TC_CloseBracket, "]", 1), end(1)}},
            {"RotationListTrailingPoints", "0 1. 0 -1.]", t::TC_MFRotation,
             {tk(t::TC_Rotation, "0 1. 0 -1.", 1), tk(t::TC_CloseBracket, "]", 1), end(1)}},
            {"FloatListHasNoHex", "+7 0x5", t::TC_MFFloat,
             {tk(t::TC_Float, "+7", 1), tk(t::TC_Float, "0", 1), ch('x', 1),
              tk(t::TC_Float, "5", 1), end(1)}},
            {"Int32List", "0x1F -3 +4", t::TC_MFInt32,
             {tk(t::TC_Int32, "0x1F", 1), tk(t::TC_Int32, "-3", 1), ch('+', 1),
              tk(t::TC_Int32, "4", 1), end(1)}},
            {"Int32ListSplitsFloats", "1.5 -0x2", t::TC_MFInt32,
             {tk(t::TC_Int32, "1", 1), ch('.', 1), tk(t::TC_Int32, "5", 1),
              tk(t::TC_Int32, "-0", 1), ch('x', 1), tk(t::TC_Int32, "2", 1), end(1)}},
            {"MeshFaces", "0, 1, 2, -1,\n2, 3, 0, -1,\n]", t::TC_MFInt32,
             {tk(t::TC_Int32, "0", 1), tk(t::TC_Int32, "1", 1), tk(t::TC_Int32, "2", 1),
              tk(t::TC_Int32, "-1", 1), tk(t::TC_Int32, "2", 2), tk(t::TC_Int32, "3", 2),
              tk(t::TC_Int32, "0", 2), tk(t::TC_Int32, "-1", 2),
              tk(t::TC_CloseBracket, "]", 3), end(3)}},
            {"RotationList", "0 1 0 1.57", t::TC_MFRotation,
             {tk(t::TC_Rotation, "0 1 0 1.57", 1), end(1)}},
            {"Vec3List", "1 2 3, 4 5 6", t::TC_MFVec3f,
             {tk(t::TC_Vec3f, "1 2 3", 1), tk(t::TC_Vec3f, "4 5 6", 1), end(1)}},
            {"Vec3ListCommentRunsToItsNewline", "1 #2 3", t::TC_MFVec3f,
             {ch('1', 1), end(1)}},
            {"Vec3ListCommentMakesTheLongerGroup", "1 #2 3\n4 5 6", t::TC_MFVec3f,
             {tk(t::TC_Vec3f, "1 #2 3\n4 5", 1), ch('6', 2), end(2)}},
            {"Vec3ListShortGroup", "1 2 ]", t::TC_MFVec3f,
             {ch('1', 1), ch('2', 1), tk(t::TC_CloseBracket, "]", 1), end(1)}},
            {"Vec3ListGroupsOverLines", "1\n2\n3\n4 5 6\n]", t::TC_MFVec3f,
             {tk(t::TC_Vec3f, "1\n2\n3", 1), tk(t::TC_Vec3f, "4 5 6", 4),
              tk(t::TC_CloseBracket, "]", 5), end(5)}},
            {"Vec3ListComments", "# c\n1 2 3 # d\n]", t::TC_MFVec3f,
             {tk(t::TC_Vec3f, "1 2 3", 2), tk(t::TC_CloseBracket, "]", 3), end(3)}},
            {"Vec3ListNulAfterGroup", s("1 2 3\0 4 5 6", 12), t::TC_MFVec3f,
             {tk(t::TC_Vec3f, "1 2 3", 1), tk(hpsvrml::kNulByteCode, "", 1), tk(t::TC_Vec3f, "4 5 6", 1),
              end(1)}},
            {"Vec3ListNulInsideAGroup", z("1 2\n# c\n ", " 3 4 5"), t::TC_MFVec3f,
             {tk(hpsvrml::kNulByteCode, "", 3), tk(t::TC_Vec3f, "3 4 5", 3), end(3)}},
            {"Vec2ListNulInsideAGroup", z("1 ", " 2 3"), t::TC_MFVec2f,
             {tk(hpsvrml::kNulByteCode, "", 1), tk(t::TC_Vec2f, "2 3", 1), end(1)}},
            {"StringListNulInAString", z("\"a\" \"b", "\" ]"), t::TC_MFString,
             {tk(t::TC_String, "\"a\"", 1), tk(hpsvrml::kNulByteCode, "", 1), ch('"', 1),
              tk(t::TC_CloseBracket, "]", 1), end(1)}},
            {"Vec2List", "0 0, 1 1 ]", t::TC_MFVec2f,
             {tk(t::TC_Vec2f, "0 0", 1), tk(t::TC_Vec2f, "1 1", 1),
              tk(t::TC_CloseBracket, "]", 1), end(1)}},
            {"ListsKnowNoKeywords", "TRUE", t::TC_MFFloat,
             {ch('T', 1), ch('R', 1), ch('U', 1), ch('E', 1), end(1)}},
            {"StringList", "\"a\" \"b\nc\" ]", t::TC_MFString,
             {tk(t::TC_String, "\"a\"", 1), tk(t::TC_String, "\"b\nc\"", 1),
              tk(t::TC_CloseBracket, "]", 2), end(2)}},
            {"StringListOtherCharacter", "x 1", t::TC_MFString, {ch('x', 1), ch('1', 1), end(1)}},
            {"NodeListIsNormal", "Box [", t::TC_MFNode,
             {tk(t::Box, "Box", 1), tk(t::TC_OpenBracket, "[", 1), end(1)}},

            // DEF and USE: the builder calls come before the next token.
            {"DefThenNode", "DEF Transform Transform { }", kNormal,
             {call("markDefPending"), call("setDefName", "Transform"),
              tk(t::Transform, "Transform", 1), tk(t::TC_OpenBrace, "{", 1),
              tk(t::TC_CloseBrace, "}", 1), end(1)}},
            {"Use", "USE foo Box", kNormal,
             {call("useNode", "foo"), tk(t::TC_NodeReference, "foo", 1), tk(t::Box, "Box", 1),
              end(1)}},
            {"DefOverLinesAndComments", "DEF # c\n  n1 Group", kNormal,
             {call("markDefPending"), call("setDefName", "n1"), tk(t::Group, "Group", 2),
              end(2)}},
            {"DefWithoutName", "DEF 12", kNormal,
             {call("markDefPending"), ch('1', 1), tk(t::TC_Int32, "2", 1), end(1)}},
            {"UseOfAKeywordName", "USE Script", kNormal,
             {call("useNode", "Script"), tk(t::TC_NodeReference, "Script", 1), end(1)}},
            {"DefNameWithSigns", "DEF a-b_c+1 Shape", kNormal,
             {call("markDefPending"), call("setDefName", "a-b_c+1"), tk(t::Shape, "Shape", 1),
              end(1)}},
            {"DefAtEnd", "DEF", kNormal, {call("markDefPending"), end(1)}},
            // In the names that DEF and USE take, UTF-8 belongs to the name.
            {"DefAndUseOfUtf8Names", "DEF W\xC3\xBCrfel Transform USE \xC3\xA9t\xC3\xA9%1 Box", kNormal,
             {call("markDefPending"), call("setDefName", "W\xC3\xBCrfel"), tk(t::Transform, "Transform", 1),
              call("useNode", "\xC3\xA9t\xC3\xA9%1"), tk(t::TC_NodeReference, "\xC3\xA9t\xC3\xA9%1", 1),
              tk(t::Box, "Box", 1), end(1)}},
            {"ProtoOfAUtf8Name", "PROTO W\xC3\xBCrfel [ ] { Box { } } Sphere", kNormal,
             {tk(t::Sphere, "Sphere", 1), end(1)}},
            {"UseInsideNodeList", "USE a USE b ]", t::TC_MFNode,
             {call("useNode", "a"), tk(t::TC_NodeReference, "a", 1), call("useNode", "b"),
              tk(t::TC_NodeReference, "b", 1), tk(t::TC_CloseBracket, "]", 1), end(1)}},

            // Script bodies: skipped to the balancing brace, no token.
            {"Script", "Script { url \"javascript: function f() { }\" } Box", kNormal,
             {tk(t::Box, "Box", 1), end(1)}},
            {"ScriptNestedBraces", "Script {\n a { b } c\n}\nGroup", kNormal,
             {tk(t::Group, "Group", 4), end(4)}},
            {"TwoScripts", "Script { } Box Script { x } Sphere", kNormal,
             {tk(t::Box, "Box", 1), tk(t::Sphere, "Sphere", 1), end(1)}},
            {"ScriptBraceInComment", "Script { # }\n } Box", kNormal,
             {tk(t::Box, "Box", 2), end(2)}},
            {"ScriptStringWithHashAndBrace", "Script { url \"javascript: s = '#{'; \" }\nBox",
             kNormal, {tk(t::Box, "Box", 2), end(2)}},
            {"ScriptStringOverLines", "Script { url \"a\nb{\nc\" }\nBox", kNormal,
             {tk(t::Box, "Box", 4), end(4)}},
            {"ScriptStrayCharacters", "Script { ] [ ; ( } Box", kNormal,
             {tk(t::Box, "Box", 1), end(1)}},
            {"ScriptHighByteOutsideString", "Script { \xC3\xA9 } Box", kNormal,
             {tk(t::Box, "Box", 1), end(1)}, "\xC3\xA9"},
            {"ScriptCutShort", "Script { a\n", kNormal, {end(2)}},

            // PROTO: the interface up to its balancing "]", then the body up to
            // its balancing "}"; the braces of a node in a default value are
            // the interface's.
            {"Proto", "PROTO Foo [ field SFFloat a 1 ] { Group { } } Box", kNormal,
             {tk(t::Box, "Box", 1), end(1)}},
            {"ProtoDefaultNodeStaysInTheInterface",
             "PROTO Foo [ field SFNode n Group { } ] { Box { } } Sphere", kNormal,
             {tk(t::Sphere, "Sphere", 1), end(1)}},
            {"ProtoDefaultNodeListAndBrackets",
             "PROTO Foo [ field MFNode n [ Group { children [ Box { } ] } ] field SFColor c 1 0 0 ]\n"
             "{ Transform { children [ Box { } ] } } Sphere",
             kNormal, {tk(t::Sphere, "Sphere", 2), end(2)}},
            {"ProtoWithoutInterfaceSkipsTheBody", "PROTO Foo { Group { } } Box", kNormal,
             {tk(t::Box, "Box", 1), end(1)}},
            {"ProtoStringsWithDelimiters",
             "PROTO Foo [ field MFString s [ \"}#{\" ] ] { Group { } } Box", kNormal,
             {tk(t::Box, "Box", 1), end(1)}},

            // PointSet: the whole node is one node reference.
            {"PointSet", "PointSet { coord Coordinate { point [ 1 2 3 ] } } Box", kNormal,
             {tk(t::TC_NodeReference, "}", 1), tk(t::Box, "Box", 1), end(1)}},
            {"PointSetOverLines", "PointSet {\n coord Coordinate {\n }\n}\nBox", kNormal,
             {tk(t::TC_NodeReference, "}", 4), tk(t::Box, "Box", 5), end(5)}},
            {"PointSetStringWithDelimiters", "PointSet { a \"}{#\" } Box", kNormal,
             {tk(t::TC_NodeReference, "}", 1), tk(t::Box, "Box", 1), end(1)}},
            {"PointSetCutShort", "PointSet { ", kNormal, {end(1)}},

            // A PointSet given as a geometry keeps the Coordinate DEF'd in
            // its coord field: the builder gets that Coordinate's events, as
            // the parser would send them, and the PointSet is still one node
            // reference.  Nowhere else is anything kept.
            {"PointSetKeepsItsDefdCoordinate",
             "geometry PointSet { color Color { } coord DEF P Coordinate { point [ 1. 2 3, 4 5 6 ] } } Box",
             kNormal,
             {tk(t::geometry, "geometry", 1), call("markDefPending"), call("setDefName", "P"),
              "beginNode Coordinate", "beginField point", "value \"1. 2 3\"", "value \"4 5 6\"",
              "endField point", "endNode Coordinate", tk(t::TC_NodeReference, "}", 1), tk(t::Box, "Box", 1),
              end(1)}},
            {"PointSetKeptCoordinateOverLinesAndComments",
             "geometry PointSet {\n coord # c {\n DEF P\n Coordinate{point[1 2 3\n# ]\n]}}\nBox", kNormal,
             {tk(t::geometry, "geometry", 1), call("markDefPending"), call("setDefName", "P"),
              "beginNode Coordinate", "beginField point", "value \"1 2 3\"", "endField point",
              "endNode Coordinate", tk(t::TC_NodeReference, "}", 6), tk(t::Box, "Box", 7), end(7)}},
            // The PointSet's own DEF name is pending again after the
            // Coordinate, as it was before it.
            {"DefdPointSetKeepsItsName",
             "geometry DEF PS PointSet { coord DEF P Coordinate { point [ 1 2 3 ] } }", kNormal,
             {tk(t::geometry, "geometry", 1), call("markDefPending"), call("setDefName", "PS"),
              call("markDefPending"), call("setDefName", "P"), "beginNode Coordinate", "beginField point",
              "value \"1 2 3\"", "endField point", "endNode Coordinate", call("markDefPending"),
              call("setDefName", "PS"), tk(t::TC_NodeReference, "}", 1), end(1)}},
            // Anything but points ends the Coordinate with the points it has;
            // the skip goes on inside its brace.
            {"PointSetJunkEndsTheKeptCoordinate",
             "geometry PointSet { coord DEF P Coordinate { point [ 1 2 3 x { ] } 4 5 6 ] } junk } Box",
             kNormal,
             {tk(t::geometry, "geometry", 1), call("markDefPending"), call("setDefName", "P"),
              "beginNode Coordinate", "beginField point", "value \"1 2 3\"", "endField point",
              "endNode Coordinate", tk(t::TC_NodeReference, "}", 1), tk(t::Box, "Box", 1), end(1)}},
            {"PointSetJunkAfterTheKeptList",
             "geometry PointSet { coord DEF P Coordinate { point [ ] x } } Box", kNormal,
             {tk(t::geometry, "geometry", 1), call("markDefPending"), call("setDefName", "P"),
              "beginNode Coordinate", "beginField point", "endField point", "endNode Coordinate",
              tk(t::TC_NodeReference, "}", 1), tk(t::Box, "Box", 1), end(1)}},
            {"PointSetCutShortInTheKeptList", "geometry PointSet { coord DEF P Coordinate { point [ 1 2 3", kNormal,
             {tk(t::geometry, "geometry", 1), call("markDefPending"), call("setDefName", "P"),
              "beginNode Coordinate", "beginField point", "value \"1 2 3\"", "endField point",
              "endNode Coordinate", end(1)}},
            {"PointSetNotAGeometryKeepsNothing",
             "children PointSet { coord DEF P Coordinate { point [ 1 2 3 ] } } Box", kNormal,
             {tk(t::children, "children", 1), tk(t::TC_NodeReference, "}", 1), tk(t::Box, "Box", 1),
              end(1)}},
            {"PointSetDeeperCoordinateIsSkipped",
             "geometry PointSet { a { coord DEF P Coordinate { point [ 1 2 3 ] } } } Box", kNormal,
             {tk(t::geometry, "geometry", 1), tk(t::TC_NodeReference, "}", 1), tk(t::Box, "Box", 1),
              end(1)}},
            {"PointSetLongerFieldNameIsSkipped",
             "geometry PointSet { xcoord DEF P Coordinate { point [ 1 2 3 ] } } Box", kNormal,
             {tk(t::geometry, "geometry", 1), tk(t::TC_NodeReference, "}", 1), tk(t::Box, "Box", 1),
              end(1)}},
            {"PointSetCoordinateWithoutDefIsSkipped",
             "geometry PointSet { coord Coordinate { point [ 1 2 3 ] } } Box", kNormal,
             {tk(t::geometry, "geometry", 1), tk(t::TC_NodeReference, "}", 1), tk(t::Box, "Box", 1),
              end(1)}},

            // EXTERNPROTO: name, [ interface ], then a string or [ list ].
            {"ExternProtoWithString", "EXTERNPROTO Foo [ field SFFloat a ] \"foo.wrl#Foo\" Box",
             kNormal, {tk(t::Box, "Box", 1), end(1)}},
            {"ExternProtoWithList",
             "EXTERNPROTO Foo [ eventIn SFTime t ] [ \"foo.wrl#Foo\", \"urn:x]\" ]\nBox", kNormal,
             {tk(t::Box, "Box", 2), end(2)}},
            {"ExternProtoInterfaceString", "EXTERNPROTO Foo [ field SFString s \"]\" ] \"u\" Box",
             kNormal, {tk(t::Box, "Box", 1), end(1)}},
            {"ExternProtoWithoutName", "EXTERNPROTO 1 Box", kNormal,
             {ch('1', 1), tk(t::Box, "Box", 1), end(1)}},
            {"ExternProtoWithoutInterface", "EXTERNPROTO Foo x", kNormal, {ch('x', 1), end(1)}},

            // ROUTE: node paths up to the one after TO.
            {"Route", "ROUTE a.b TO c.d Box", kNormal, {tk(t::Box, "Box", 1), end(1)}},
            {"RouteOverLines", "ROUTE a.b # c\n TO\n c.d\nBox", kNormal,
             {tk(t::Box, "Box", 4), end(4)}},
            {"RouteWithoutDots", "ROUTE a TO b", kNormal,
             {ch('a', 1), id("TO", 1), id("b", 1), end(1)}},
            {"RouteCutShort", "ROUTE a.b", kNormal, {end(1)}},
            // Any other word there gives back its first character; TO ends the
            // source path also as the start of a longer word.
            {"RouteWithOtherWord", "ROUTE a.b\n foo c.d", kNormal,
             {ch('f', 2), id("oo", 2), id("c", 2), ch('.', 2), id("d", 2), end(2)}},
            {"RouteToRunsOn", "ROUTE a.b TOx c.d", kNormal,
             {ch('x', 1), id("c", 1), ch('.', 1), id("d", 1), end(1)}},
            {"RouteToStartsAPath", "ROUTE a.b TOc.d Box", kNormal,
             {ch('B', 1), id("ox", 1), end(1)}},

            // Bytes from 0x80 up: part of comments and strings, else echoed.
            {"Utf8InComment", "Box # (c) M\xC3\xBCller\nSphere", kNormal,
             {tk(t::Box, "Box", 1), tk(t::Sphere, "Sphere", 2), end(2)}},
            {"Utf8InStrings", "\"Caf\xC3\xA9\" \"\xE6\x97\xA5\xE6\x9C\xAC\"", kNormal,
             {tk(t::TC_String, "\"Caf\xC3\xA9\"", 1),
              tk(t::TC_String, "\"\xE6\x97\xA5\xE6\x9C\xAC\"", 1), end(1)}},
            {"Utf8InStringList", "\"Caf\xC3\xA9\" ]", t::TC_MFString,
             {tk(t::TC_String, "\"Caf\xC3\xA9\"", 1), tk(t::TC_CloseBracket, "]", 1), end(1)}},
            {"Utf8InListComment", "1 2 3 # \xC2\xB0\n]", t::TC_MFVec3f,
             {tk(t::TC_Vec3f, "1 2 3", 1), tk(t::TC_CloseBracket, "]", 2), end(2)}},
            {"HighBytesBetweenTokens", "Box\xC3\xA9Sphere", kNormal,
             {tk(t::Box, "Box", 1), tk(t::Sphere, "Sphere", 1), end(1)}, "\xC3\xA9"},
            {"HighByteBeforeListElement", "\xB0 1 2 3", t::TC_MFVec3f,
             {tk(t::TC_Vec3f, "1 2 3", 1), end(1)}, "\xB0"},
            {"HighByteBreaksAGroup", "1 2\xB0 3", t::TC_MFVec3f,
             {ch('1', 1), ch('2', 1), ch('3', 1), end(1)}, "\xB0"},
            {"HighByteInUnclosedString", "\"ab\xC3\xA9", kNormal,
             {ch('"', 1), id("ab", 1), end(1)}, "\xC3\xA9"},
        };
        // Inside the text that a construct skips, a string is one piece: its
        // "#" opens no comment, its braces and brackets neither count nor end
        // the skip, even when they do not balance.
        struct Skip {
            // Goes into the middle of the test's name, between "DelimitersInStringOf" and the
            // number of the string, so it is bound by the same rules as Row::name.
            const char* name;
            const char* before; // the construct up to the string
            const char* after;  // the rest of the construct
            // When set, the expected trace starts with a TC_NodeReference whose text is the
            // closing brace. The other constructs give no token at all, so their trace starts with
            // the Box that follows.
            bool nodeReference; // PointSet stands for a node
        };
        // `before`, a string and `after` must together make one complete construct, with its own
        // brackets and braces balanced outside the string. In ProtoInterface, `after` closes the
        // default value's list and the interface and then adds an empty body. In ExternProtoUrl it
        // is empty, because the string itself is the last part of the construct.
        static const Skip kSkips[] = {
            {"ScriptBody", "Script { url ", " }", false},
            {"ProtoInterface", "PROTO P [ field MFString s [ ", " ] ] { }", false},
            {"ProtoBody", "PROTO P [ ] { Group { } ", " }", false},
            {"PointSetBody", "PointSet { ", " }", true},
            {"ExternProtoInterface", "EXTERNPROTO E [ field SFString s ", " ] \"u\"", false},
            {"ExternProtoUrlList", "EXTERNPROTO E [ ] [ ", " ]", false},
            {"ExternProtoUrl", "EXTERNPROTO E [ ] ", "", false},
        };
        // Three ways to mislead a skip that looks inside strings. The first balances its
        // delimiters but has a "#" that would hide the rest of the line, the closing quote
        // included. The second starts with closers, which would end a body or an interface too
        // early. The third leaves "{" and "[" open, which would carry the skip past the real end,
        // and spreads over three lines. The line computed in the loop below depends on this order.
        static const char* const kStrings[] = {"\"a#b{c}d[e]f\"", "\"}]#{[\"", "\"{\n#\n[\""};
        // Owns the characters that Row::name points at. It is static because the rows outlive this
        // lambda; a local vector would leave their names dangling.
        static std::vector<std::string> skipNames;
        // Room for all 7 * 3 = 21 names before the first pointer is taken. If the vector grew
        // during the loop, its strings would move to new storage and the c_str() pointers already
        // in `r` could no longer be relied on.
        skipNames.reserve(std::size(kSkips) * std::size(kStrings));
        // Pairs each construct with each string. A new entry in either table is picked up without
        // further change, as the reserve above is computed from their sizes.
        for (const Skip& skip : kSkips) {
            for (std::size_t i = 0; i < std::size(kStrings); ++i) {
                // With ScriptBody and the second string this gives: Script { url "}]#{[" } and the
                // " Box" added below comes right after it.
                const std::string text = std::string(skip.before) + kStrings[i] + skip.after;
                const int line = i == 2 ? 3 : 1; // the third string holds two newlines
                std::vector<std::string> expected;
                // Must come first: the node reference is returned when the PointSet's closing
                // brace is reached, before Box is scanned.
                if (skip.nodeReference) expected.push_back(tk(t::TC_NodeReference, "}", line));
                // Box shows that the skip stopped at the right place. A skip that ends too early
                // gives extra tokens before it, and one that ends too late swallows it.
                expected.push_back(tk(t::Box, "Box", line));
                expected.push_back(end(line));
                // The number tells apart the three strings of a construct, for example
                // DelimitersInStringOfScriptBody0 to DelimitersInStringOfScriptBody2. Without it
                // the names would repeat, which GoogleTest refuses.
                skipNames.push_back(std::string("DelimitersInStringOf") + skip.name +
                                    std::to_string(i));
                // The pointer is taken from the string stored in the vector, not from the
                // temporary that was pushed. `echoed` and `after` keep their defaults, so these
                // rows also check that nothing is echoed.
                r.push_back({skipNames.back().c_str(), text + " Box", kNormal, expected});
            }
        }

        // "[" and "]" in every list condition.
        const std::pair<const char*, int32_t> kLists[] = {
            {"Float", t::TC_MFFloat},       {"Int32", t::TC_MFInt32},
            {"String", t::TC_MFString},     {"Vec2", t::TC_MFVec2f},
            {"Vec3", t::TC_MFVec3f},        {"Rotation", t::TC_MFRotation},
        };
        // Static for the same reason as skipNames: the rows keep only pointers into these strings.
        static std::vector<std::string> names;
        // One name for each list type, reserved before c_str() is first called so that no
        // push_back moves the strings.
        names.reserve(std::size(kLists));
        // MFNode is missing from the table on purpose of the expectation below: its lists are
        // scanned as normal text, where "[" is a TC_OpenBracket, as the row NodeListIsNormal
        // shows.
        for (const auto& [name, code] : kLists) {
            names.push_back(std::string("BracketsIn") + name + "List");
            // The two brackets differ here. "]" has its own token, which ends the list, while "["
            // has no rule in a list condition and comes back as a plain character. Both conditions
            // of the scan are `code`, since `after` is left out.
            r.push_back({names.back().c_str(), "[ ]", code,
                         {ch('[', 1), tk(t::TC_CloseBracket, "]", 1), end(1)}});
        }
        // Moving the vector into kRows leaves the names where they are, in the static vectors and
        // the literals.
        return r;
    }();
    return kRows;
}

// Gives the last part of each test's name, so the results must be distinct and made of letters and
// digits.
const char* modeName(Mode mode) {
    // There is no default case, so that a compiler that warns about unhandled enumerators can
    // point here when Mode gains one.
    switch (mode) {
    case Mode::Plain: return "Plain";
    case Mode::RulesOnly: return "RulesOnly";
    case Mode::TinyBlocks: return "TinyBlocks";
    }
    // Reached only by a value that has no case above. The test's name would then end in a bare
    // underscore, and two such modes would give the same row the same name.
    return "";
}

// The parameter is a pair of row and mode, so each mode of a row is a test of its own: a failure
// names the way of scanning that went wrong, and that single combination can be run by a filter.
class ScannerRules : public ::testing::TestWithParam<std::tuple<Row, Mode>> {};

// The expectation does not depend on the mode. A difference between the fast path, the rules and
// one-byte blocks therefore shows as a failure in some of a row's three tests and not in the
// others.
TEST_P(ScannerRules, GivesTheTrace) {
    const Row& row = std::get<0>(GetParam());
    const Mode mode = std::get<1>(GetParam());
    // Turns the sentinel into a real condition. FloatList gives TC_MFFloat for both, so its whole
    // text is scanned as list elements; HeaderAlone starts in kHeader and names kNormal itself.
    const int32_t after = row.after == kNoChange ? row.first : row.after;
    const scantest::Trace trace = scantest::scan(row.input, row.first, after, mode);
    // An EXPECT, so the echoed bytes are compared even when the trace is wrong. The input is added
    // to the message because PrintTo shows only the row's name.
    EXPECT_EQ(trace.events, row.expected) << "input: " << scantest::visible(row.input);
    // Echoed bytes make no event, so they need a check of their own: in "Box\xC3\xA9Sphere" the
    // trace holds just the two keywords and the end, and the two bytes between them appear only
    // here.
    EXPECT_EQ(scantest::visible(trace.echoed), scantest::visible(row.echoed));
}

// Combine crosses the whole table with the three modes, so one new row adds three tests. A mode
// added to the enumeration is not run until it is listed here.
INSTANTIATE_TEST_SUITE_P(
    Rows, ScannerRules,
    ::testing::Combine(::testing::ValuesIn(rows()),
                       ::testing::Values(Mode::Plain, Mode::RulesOnly, Mode::TinyBlocks)),
    [](const ::testing::TestParamInfo<ScannerRules::ParamType>& info) {
        // Gives names such as Integer_Plain and Integer_TinyBlocks. GoogleTest needs them unique
        // within the suite, which holds as long as the row names and the mode names are.
        return std::string(std::get<0>(info.param).name) + "_" +
               modeName(std::get<1>(info.param));
    });

// Keeping a PointSet's Coordinate changes no token: random bodies, made of
// the pieces that start, fill and break a kept Coordinate, give the tokens
// (texts, lines) after a PointSet given as a geometry that they give after
// one given elsewhere, which keeps nothing; and every Coordinate the builder
// is sent is closed.
std::vector<std::string> tokensAfterTheFirst(const std::vector<std::string>& events) {
    // Works on the printed form of the events. Tokens and the end carry " @" in it; builder events
    // such as "beginField point" or "endNode Coordinate" do not and are dropped. A builder event
    // whose text held " @" would be taken for a token, so the pieces of the test below have no "@"
    // in them.
    std::vector<std::string> tokens;
    for (const std::string& e : events)
        if (e.find(" @") != std::string::npos || e.rfind("end @", 0) == 0) tokens.push_back(e);
    // The first token is the word before the PointSet, geometry in one scan and children in the
    // other, which has to differ. The check for an empty list is needed because erasing begin() of
    // an empty vector is undefined.
    if (!tokens.empty()) tokens.erase(tokens.begin());
    return tokens;
}

// Scans each random body twice, once after "geometry", where the Coordinate may be kept, and once
// after "children", where it is not. The second scan serves as the expectation, so no trace has to
// be written for the random text.
TEST(PointSetSkip, KeptCoordinateChangesNoToken) {
    // Two pieces open a kept Coordinate in full; the single words can form one by chance or break
    // one off. Others give whole points, too few numbers, a number with two points, and junk. The
    // lone quote may open a string that a later piece closes, so delimiters can land inside
    // strings in unplanned ways, and the newlines make line numbers part of the comparison.
    static const char* const kPieces[] = {
        "coord DEF P Coordinate { point [ ", "coord DEF Q\n Coordinate{point[", "coord ", "DEF P ",
        "Coordinate ", "{ ", "} ", "[ ", "] ", "point ", "1 2 3, ", "4. 5 6\n", "1 2 ", "1..2 ", "x ",
        "\"}{\" ", "\"", "# } {\n", "\n", "\xC3\xA9", ", "};
    // A fixed seed gives the same bodies on every run with one standard library, so a failure can
    // be repeated. Libraries may map the generator's numbers to a range differently, so the bodies
    // can vary from one to another.
    std::mt19937 rng(297);
    // Both bounds are included, hence the - 1: the 21 pieces have the indices 0 to 20.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
    // Adds up over all rounds and both modes, so a body that has one kept Coordinate normally
    // counts twice.
    std::size_t kept = 0;
    for (int round = 0; round < 600; ++round) {
        std::string body;
        for (int i = 0; i < 12; ++i) body += kPieces[pick(rng)];
        // Tiny blocks make the input run out inside words, numbers and points, where the code that
        // keeps a Coordinate has to ask for more. RulesOnly is not run here.
        for (const Mode mode : {Mode::Plain, Mode::TinyBlocks}) {
            // Two closing braces, one for a Coordinate the body may leave open and one for the
            // PointSet. If the body is already balanced, the second is left over and becomes a
            // token in both scans alike; if more is open, the skip may run to the end of the
            // input, which must also agree.
            const std::string text = "PointSet { " + body + " } } Box";
            // The two zeros are kNormal, for the start and for what follows.
            const scantest::Trace withKept = scantest::scan("geometry " + text, 0, 0, mode);
            // "children" is as long as "geometry", so the body lies at the same offset in both
            // inputs and the block limits fall on the same characters.
            const scantest::Trace without = scantest::scan("children " + text, 0, 0, mode);
            // An ASSERT, so the first body that differs ends the test and is shown, in place of a
            // long run of failures with one cause.
            ASSERT_EQ(tokensAfterTheFirst(withKept.events), tokensAfterTheFirst(without.events))
                << scantest::visible(body);
            // High bytes in the body are echoed rather than returned as tokens. Reading the kept
            // points must neither lose such a byte nor echo it twice, which the token comparison
            // would not notice.
            ASSERT_EQ(withKept.echoed, without.echoed) << scantest::visible(body);
            int open = 0;
            for (const std::string& e : withKept.events) {
                // The comma joins both increments into the one statement that the if governs;
                // written as two statements without braces, `kept` would count every event.
                if (e == "beginNode Coordinate") ++open, ++kept;
                if (e == "endNode Coordinate") --open;
                // Checked after each event, not just at the end: 2 would mean a Coordinate begun
                // inside another, and -1 an end without a beginning, and either could cancel out
                // by the last event.
                ASSERT_TRUE(open == 0 || open == 1) << scantest::visible(body);
            }
            // Covers input that ends inside the kept list: the end events must be sent then too,
            // as in the row PointSetCutShortInTheKeptList.
            EXPECT_EQ(open, 0) << scantest::visible(body);
        }
    }
    // Guards against a test that passes because it compared nothing. The first piece of a body
    // alone is a full opening in 2 of 21 cases, so 600 rounds in two modes give about 1200 * 2 /
    // 21 = 114 kept Coordinates, and later pieces add more.
    EXPECT_GT(kept, 100u);
}

} // namespace
