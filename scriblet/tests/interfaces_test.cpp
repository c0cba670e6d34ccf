// Text form and parser, semigroup and monoid, hashing, list and literal
// conversions, formatted printing, the generic view, conversions to the
// other byte and text types, and the standard library hooks.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <basis/expr.hpp>
#include <basis/generic.hpp>
#include <basis/lift.hpp>
#include <basis/nfdata.hpp>
#include <basis/read.hpp>
#include <basis/show.hpp>

#include <cstdint>
#include <iomanip>
#include <limits>
#include <list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "test_util.hpp"

namespace {

using namespace scriblet;
using scriblet::testing::Bytes;
using scriblet::testing::bytesOf;
using scriblet::testing::text;

// Show must give the same quoted literal as showing the character string, with quotes, a
// backslash, a newline, non-ASCII and a control character; the literal is split so the \x01 escape
// does not take the following 1 into its hex digits.
TEST(TextForm, ShowsAsTheStringLiteralOfItsCharacters) {
  EXPECT_EQ(basis::show(ShortText()), "\"\"");
  const std::u32string tricky = U"say \"hi\"\\\n é€😀\x01" U"1";
  EXPECT_EQ(basis::show(fromString(tricky)), basis::show(tricky));
  EXPECT_EQ(basis::showsPrec(11, text(U"a b")), "\"a b\"");  // never parenthesised
  std::string out;
  // showList writes into the string it is given and puts no space after the comma between
  // elements.
  basis::Show<ShortText>::showList(std::vector<ShortText>{text(U"a"), text(U"b")}, out);
  EXPECT_EQ(out, "[\"a\",\"b\"]");
}

// Reading accepts the same syntax as a string: the decimal escape \233 gives the é the expectation
// shows, and blanks and nested parentheses around the literal are allowed; an unterminated literal
// or a bare word reads as nullopt.
TEST(TextForm, ReadsWhatAStringReads) {
  EXPECT_EQ(basis::read<ShortText>("\"h\\233llo\""), text(U"héllo"));
  EXPECT_EQ(basis::read<ShortText>("  ( (\"x\") ) "), text(U"x"));
  EXPECT_EQ(basis::read<ShortText>("\"\""), ShortText());
  EXPECT_EQ(basis::read<ShortText>("\"unterminated"), std::nullopt);
  EXPECT_EQ(basis::read<ShortText>("x"), std::nullopt);
  EXPECT_EQ(basis::read<std::vector<ShortText>>("[\"a\", \"\\128512\"]"),
            (std::vector<ShortText>{text(U"a"), text(U"😀")}));
}

// An escape naming a lone surrogate has no UTF-8 form, so the read text holds the three
// replacement bytes in its place and still validates.
TEST(TextForm, ASurrogateEscapeReadsAsTheReplacementCharacter) {
  const auto t = basis::read<ShortText>("\"a\\55296b\"");
  ASSERT_TRUE(t);
  EXPECT_EQ(bytesOf(*t), (Bytes{0x61, 0xEF, 0xBF, 0xBD, 0x62}));
  EXPECT_TRUE(isValidUtf8(*t));
}

// For any generated string, read must parse what show wrote back to an equal text.
RC_GTEST_PROP(TextForm, ReadingTheShownTextGivesItBack, ()) {
  const ShortText t = fromString(*scriblet::testing::genString());
  const auto back = basis::read<ShortText>(basis::show(t));
  RC_ASSERT(back.has_value());
  RC_ASSERT(*back == t);
}

// sconcat on an empty vector throws invalid_argument, since there is no first element to start
// from; stimes with 0 gives an empty text and a negative count throws ErrorCall; mempty shares its
// array with a default-built text.
TEST(Concatenation, SemigroupAndMonoid) {
  const ShortText a = text(U"ab"), b = text(U"é");
  EXPECT_EQ(basis::combine(a, b).bytes(), "ab\xC3\xA9");
  EXPECT_EQ(basis::sconcat<ShortText>(std::vector<ShortText>{a, b, a}).bytes(), "ab\xC3\xA9" "ab");
  EXPECT_THROW(basis::sconcat<ShortText>(std::vector<ShortText>{}), std::invalid_argument);
  EXPECT_EQ(basis::stimes(3, b).bytes(), "\xC3\xA9\xC3\xA9\xC3\xA9");
  EXPECT_TRUE(null(basis::stimes(0, b)));
  EXPECT_THROW(basis::stimes(-1, b), basis::ErrorCall);
  EXPECT_TRUE(basis::mempty<ShortText>().sameArray(ShortText()));
  EXPECT_EQ(basis::mappend(a, b), basis::combine(a, b));
  EXPECT_EQ(basis::mconcat<ShortText>(std::list<ShortText>{a, ShortText(), b}).bytes(), "ab\xC3\xA9");
}

// A text hashes, salted or not, exactly as the std::string of its UTF-8 bytes, so texts built by
// text() and fromString agree; std::hash forwards to basis::hash cast to size_t, which lets
// ShortText key the unordered_map counted below.
TEST(Hashing, ATextHashesAsItsBytes) {
  const ShortText t = text(U"héllo");
  EXPECT_EQ(basis::hash(t), basis::hash(std::string("h\xC3\xA9llo")));
  EXPECT_EQ(basis::hashWithSalt(99, t), basis::hashWithSalt(99, std::string("h\xC3\xA9llo")));
  EXPECT_EQ(basis::hash(t), basis::hash(fromString(U"héllo")));
  EXPECT_NE(basis::hash(t), basis::hash(text(U"hello")));
  std::unordered_map<ShortText, int> counts;
  for (const char32_t* w : {U"a", U"é", U"a", U"😀", U"é", U"a"}) ++counts[fromString(w)];
  EXPECT_EQ(counts[text(U"a")], 3);
  EXPECT_EQ(counts[text(U"é")], 2);
  EXPECT_EQ(std::hash<ShortText>{}(t), static_cast<std::size_t>(basis::hash(t)));
}

// Output writes the raw UTF-8 bytes; an empty text writes nothing.
TEST(StreamOutput, PrintsTheUtf8Bytes) {
  std::ostringstream out;
  out << text(U"Grüße") << '|' << ShortText() << '|';
  EXPECT_EQ(out.str(), "Gr\xC3\xBC\xC3\x9F" "e||");
}

// Width, fill and adjustment treat the text as one field measured in bytes, as for a std::string:
// "Grüße" is 7 bytes, so width 12 adds 5 dots; as with the string, setw governs only the first t.
TEST(StreamOutput, TheBytesAreOneFieldAsAStringsAre) {
  const ShortText t = text(U"Grüße");
  for (const bool left : {true, false}) {
    std::ostringstream out;
    std::ostringstream expected;
    out << std::setw(12) << std::setfill('.') << (left ? std::left : std::right) << t << '|' << t;
    expected << std::setw(12) << std::setfill('.') << (left ? std::left : std::right) << std::string(t.bytes()) << '|'
             << std::string(t.bytes());
    EXPECT_EQ(out.str(), expected.str());
  }
  // A width of 2, below the 7 bytes, neither cuts nor pads, and the empty text adds nothing.
  std::ostringstream narrow;
  narrow << std::setw(2) << t << ShortText();
  EXPECT_EQ(narrow.str(), "Gr\xC3\xBC\xC3\x9F" "e");
}

TEST(ListConversions, FromListFromListNToListAndLiterals) {
  using namespace scriblet::literals;
  // fromList replaces a surrogate with the replacement bytes; fromListN ignores its count, whether
  // below the list's length (1, 0) or above it (9).
  EXPECT_EQ(bytesOf(fromList(std::vector<char32_t>{0x61, 0xD800})), (Bytes{0x61, 0xEF, 0xBF, 0xBD}));
  EXPECT_EQ(fromList(std::list<char32_t>{U'é', U'x'}), text(U"éx"));
  EXPECT_EQ(fromListN(1, std::u32string(U"abc")), text(U"abc"));  // the count is ignored
  // A string literal's terminator is not a character; a braced list is a list.
  EXPECT_EQ(fromList(U"a\xD800" U"b"), text({0x61, 0xEF, 0xBF, 0xBD, 0x62}));
  EXPECT_EQ(fromListN(9, U"ab"), text(U"ab"));
  EXPECT_EQ(fromList({U'a', U'\0'}), text({0x61, 0x00}));
  EXPECT_EQ(fromListN(0, {U'é'}), text(U"é"));
  // An array with no terminator still converts both elements: its size, not a zero, ends it.
  const char32_t unterminated[2] = {U'x', U'y'};
  EXPECT_EQ(fromList(unterminated), text(U"xy"));
  EXPECT_EQ(toList(text(U"€😀")), U"€😀");
  // The _st literal builds the same text as text(), and a lone surrogate in it becomes the
  // replacement bytes.
  EXPECT_EQ(U"héllo"_st, text(U"héllo"));
  EXPECT_EQ(bytesOf(U"\xDFFF"_st), (Bytes{0xEF, 0xBF, 0xBD}));
}

// Builds a FieldFormat from the four settings, right-adjusted with the s conversion by default, so
// each case names only what differs.
FieldFormat field(std::optional<std::int64_t> width, std::optional<std::int64_t> precision,
                  bool left = false, char32_t conversion = U's') {
  FieldFormat f;
  f.width = width;
  f.precision = precision;
  f.leftAdjust = left;
  f.conversion = conversion;
  return f;
}

// Unlike stream output, width and precision count characters: "héllo" is 5 characters in 6 bytes,
// so width 7 pads 2 spaces and precision 2 keeps "hé"; v acts as s, and d throws ErrorCall naming
// the character.
TEST(FormattedPrinting, FormatsAsAStringArgument) {
  const ShortText t = text(U"héllo");
  EXPECT_EQ(formatArg(t, {}), "h\xC3\xA9llo");
  EXPECT_EQ(formatArg(t, field(7, std::nullopt)), "  h\xC3\xA9llo");
  EXPECT_EQ(formatArg(t, field(7, std::nullopt, true)), "h\xC3\xA9llo  ");
  EXPECT_EQ(formatArg(t, field(std::nullopt, 2)), "h\xC3\xA9");
  EXPECT_EQ(formatArg(t, field(4, 2, false, U'v')), "  h\xC3\xA9");
  // A width no string can hold is refused before anything is written.
  EXPECT_THROW(formatArg(t, field(std::numeric_limits<std::int64_t>::max(), std::nullopt)), std::length_error);
  try {
    formatArg(t, field(std::nullopt, std::nullopt, false, U'd'));
    ADD_FAILURE();
  } catch (const basis::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "printf: bad formatting char 'd'");
  }
  // parseFormat consumes only the conversion character and returns the rest; an empty format
  // string throws ErrorCall.
  const auto [parsed, rest] = parseFormat(t, U"s and more");
  EXPECT_EQ(parsed.conversion, U's');
  EXPECT_FALSE(parsed.width || parsed.precision || parsed.leftAdjust);
  EXPECT_EQ(rest, U" and more");
  try {
    parseFormat(t, U"");
    ADD_FAILURE();
  } catch (const basis::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "printf: formatting string ended prematurely");
  }
}

// The generic view has one prefix constructor, shown as fromString with no field names; gmapQ sees
// the text as a single u32string of its characters, so gmapQi accepts index 0 and throws
// FromJustNothing for index 1.
TEST(GenericView, OneConstructorHoldingTheCharacters) {
  namespace g = basis::generic;
  const ShortText t = text(U"é😀");
  EXPECT_EQ(g::toConstr(t), packConstr());
  EXPECT_EQ(packConstr().showConstr(), "fromString");
  EXPECT_TRUE(packConstr().constrFields().empty());
  EXPECT_EQ(packConstr().constrFixity(), g::Fixity::Prefix);
  EXPECT_EQ(g::dataTypeOf(t).name(), "Data.Scriblet");
  EXPECT_EQ(g::dataTypeOf(ShortText()), shortTextDataType());
  EXPECT_EQ(g::gmapQ([](const std::u32string& s) { return s; }, t), std::vector<std::u32string>{U"é😀"});
  EXPECT_EQ(g::gmapQi(0, [](const std::u32string& s) { return s.size(); }, t), 2u);
  try {
    g::gmapQi(1, [](const std::u32string& s) { return s.size(); }, t);
    ADD_FAILURE();
  } catch (const basis::FromJustNothing& e) {
    EXPECT_EQ(e.callStack().entries.at(0),
              (basis::CallSite{"fromJust", "base", "Data.Data", "libraries/base/Data/Data", 369, 51,
                               369, 59}));
  }
  // gmapT maps that character string and rebuilds the text from the result.
  const ShortText upper = g::gmapT(
      [](std::u32string s) {
        for (char32_t& c : s) c = c == U'é' ? U'É' : c;
        return s;
      },
      t);
  EXPECT_EQ(upper, text(U"É😀"));
  EXPECT_EQ(g::typeRep<ShortText>().tyCon, "ShortText");
}

// gunfold passes z's constructor to k, which rebuilds through fromString, so a lone surrogate
// comes out as replacement bytes; a constructor from another data type, or one of a type with no
// representation, throws ErrorCall.
TEST(GenericView, GunfoldRebuildsThroughFromString) {
  namespace g = basis::generic;
  auto z = [](auto ctor) { return ctor; };
  auto k = [](auto ctor, auto) { return ctor(std::u32string{0x61, 0xD800}); };
  const ShortText t = basis::Data<ShortText>::gunfold(k, z, packConstr());
  EXPECT_EQ(bytesOf(t), (Bytes{0x61, 0xEF, 0xBF, 0xBD}));
  const g::DataType two = g::mkDataType("Other", {{"A", {}, g::Fixity::Prefix}, {"B", {}, g::Fixity::Prefix}});
  try {
    basis::Data<ShortText>::gunfold(k, z, two.indexConstr(2));
    ADD_FAILURE();
  } catch (const basis::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "gunfold");
    EXPECT_EQ(e.callStack().entries.at(0),
              (basis::CallSite{"error", "scriblet", "Data.Scriblet.Internal", "src/Data/Scriblet/Internal",
                               187, 10, 187, 15}));
  }
  const g::DataType atomic = g::mkNoRepType("Atomic");
  const g::Constr c = g::mkConstr(atomic, std::string("x"), {}, g::Fixity::Prefix);
  EXPECT_THROW(basis::Data<ShortText>::gunfold(k, z, c), basis::ErrorCall);
}

// lift gives the qualified fromString applied to a string literal of the characters, the empty
// text included; liftTyped wraps the same expression.
TEST(Expressions, LiftAppliesFromStringToAStringLiteral) {
  namespace e = basis::expr;
  const e::Exp want = e::AppE(e::VarE(e::mkNameG_v("scriblet", "Data.Scriblet.Internal", "fromString")),
                              e::LitE(e::StringL(U"é😀")));
  EXPECT_EQ(basis::lift(text(U"é😀")), want);
  EXPECT_EQ(basis::liftTyped(text(U"é😀")).unType, want);
  EXPECT_EQ(basis::lift(ShortText()),
            e::AppE(e::VarE(e::mkNameG_v("scriblet", "Data.Scriblet.Internal", "fromString")),
                    e::LitE(e::StringL(U""))));
}

// rnf on a text or a vector of texts only has to return; the test passes if nothing throws.
TEST(DeepEvaluation, ATextIsAlreadyEvaluated) {
  const ShortText t = text(U"x");
  basis::rnf(t);
  basis::rnf(std::vector<ShortText>{t, ShortText()});
  SUCCEED();
}

// fromShortByteString refuses a cut-off sequence such as a lone 0xC3, while the unsafe form keeps
// any byte as it is; toBuilder appends after the existing content; encodeStringShort and
// decodeStringShort_ throw on a surrogate or an invalid byte rather than substituting.
TEST(Conversions, ByteStringsTextsBuildersAndEncodings) {
  EXPECT_EQ(fromShortByteString("\xC3\xA9"), text(U"é"));
  EXPECT_FALSE(fromShortByteString("\xC3"));
  EXPECT_EQ(fromShortByteStringUnsafe("\xFF").bytes(), "\xFF");
  EXPECT_EQ(toShortByteString(text(U"é")), "\xC3\xA9");
  const basis::Text bt = basis::Text::pack(U"Grüße");
  EXPECT_EQ(fromText(bt), text(U"Grüße"));
  EXPECT_EQ(toText(text(U"Grüße")), bt);
  EXPECT_TRUE(toText(ShortText()).empty());
  std::string out = "<";
  toBuilder(text(U"é"), out);
  EXPECT_EQ(out, "<\xC3\xA9");
  EXPECT_EQ(encodeStringShort(basis::utf8(), U"a€"), "a\xE2\x82\xAC");
  EXPECT_EQ(decodeStringShort_(basis::utf8(), "a\xE2\x82\xAC"), U"a€");
  EXPECT_THROW(encodeStringShort(basis::utf8(), std::u32string{0xD800}), basis::ErrorCall);
  EXPECT_THROW(decodeStringShort_(basis::utf8(), "\xFF"), basis::ErrorCall);
}

}  // namespace
