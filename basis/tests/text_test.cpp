/*
 * Checks UTF-8 validation, the Text type, the UTF-8 text encoding and LazyByteString against fixed
 * cases and against a small reference decoder. Fixed tables pair each byte string with its
 * expected verdict. Property tests run basis::isValidUtf8, Text::fromUtf8 and utf8().decode on the
 * same random bytes and require them to agree with modelValid and with one another. The encoding
 * tests pin the exact ErrorCall messages, so any change to that wording must be made here too.
 */
#include "basis/text.hpp"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "basis/bytes.hpp"
#include "basis/error.hpp"
#include "basis/show.hpp"
#include "basis/text_encoding.hpp"

namespace {

// A model of UTF-8 validity: decode by the lead byte's announced length,
// then require the shortest form and a Unicode scalar value.
bool modelValid(const std::string& s) {
  // i only ever advances by a whole sequence length, so each pass starts where a lead byte must
  // be; a continuation byte there falls through to the final else and fails.
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len;
    std::uint32_t c;
    if (b0 < 0x80) { len = 1; c = b0; }
    else if ((b0 & 0xE0) == 0xC0) { len = 2; c = b0 & 0x1F; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; c = b0 & 0x0F; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; c = b0 & 0x07; }
    else return false;
    // A sequence that would run past the end is truncated, and this is checked before any
    // continuation byte is read.
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      // Each continuation byte adds six payload bits; for example lead 0xC1 (c = 0x01) followed by
      // 0xBF gives (0x01 << 6) | 0x3F = 0x7F.
      c = (c << 6) | (b & 0x3F);
    }
    // Indexed by sequence length, this is the smallest value each length may carry, so the 0x7F
    // above is below 0x80 and rejected as overlong; length 1 has minimum 0, so every ASCII byte
    // passes.
    const std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // Values past the last code point and in the surrogate range are not scalar values, so they
    // fail even when correctly formed.
    if (c < minimum[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// Byte strings biased towards the bytes that start, continue or break
// multi-byte sequences.
rc::Gen<std::string> biasedBytes() {
  // Draws every byte from the fixed 19-byte table, so random strings hit lead, continuation and
  // forbidden bytes far more often than uniform bytes would; the explicit length keeps the table's
  // leading zero byte.
  return rc::gen::container<std::string>(
      rc::gen::elementOf(std::string("\x00\x41\x7f\x80\x8f\x90\x9f\xa0\xbf\xc0\xc2\xdf\xe0\xed"
                                     "\xef\xf0\xf4\xf5\xff",
                                     19)));
}

TEST(Utf8Validity, AcceptsWellFormedAndRejectsEveryMalformedKind) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"abc", true},
      {"\xc3\xa9", true},
      {"\xe2\x82\xac", true},
      {"\xf0\x9f\x98\x80", true},
      {"\xf4\x8f\xbf\xbf", true},
      {"\xef\xbf\xbd", true},
      {"\xc3", false},              // truncated
      {"\xe2\x82", false},          // truncated
      {"\xed\xa0\x80", false},      // encoded surrogate
      {"\xc0\x80", false},          // overlong NUL
      {"\xe0\x80\x80", false},      // overlong
      {"\xf0\x80\x80\x80", false},  // overlong
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xff", false},
      {"\x80", false},              // lone continuation
      {"a\xc3(", false},            // bad continuation
  };
  // Both checks run on every case, so the standalone validator and Text construction must give the
  // same verdict.
  for (const Case& c : cases) {
    // The streamed size identifies the failing case without printing its raw bytes.
    EXPECT_EQ(basis::isValidUtf8(c.bytes), c.valid) << c.bytes.size();
    EXPECT_EQ(basis::Text::fromUtf8(c.bytes).has_value(), c.valid);
  }
}

RC_GTEST_PROP(Utf8Validity, AgreesWithADecodingModel, (std::string s)) {
  // An arbitrary string rarely forms multi-byte sequences, so a second, biased string is drawn and
  // checked in the same run.
  RC_ASSERT(basis::isValidUtf8(s) == modelValid(s));
  const auto bytes = *biasedBytes();
  RC_ASSERT(basis::isValidUtf8(bytes) == modelValid(bytes));
}

TEST(Text, PackReplacesNonScalarsAndUnpackGivesTheCharactersBack) {
  // The 7 bytes are one for the ASCII letter, two for the next character and four for the one
  // above U+FFFF.
  const basis::Text t = basis::Text::pack(U"a\u00e9\U0001F600");
  EXPECT_EQ(t.utf8(), "a\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(t.byteCount(), 7u);
  EXPECT_EQ(t.unpack(), U"a\u00e9\U0001F600");
  // The surrogate and the value past U+10FFFF are not encoded as given: each becomes the same
  // three-byte sequence, and the x between them passes through.
  EXPECT_EQ(basis::Text::pack(std::u32string{0xD800, U'x', 0x110000}).utf8(),
            "\xef\xbf\xbdx\xef\xbf\xbd");
  EXPECT_TRUE(basis::Text().empty());
  // A default Text equals packing an empty string, so the empty text has a single representation.
  EXPECT_EQ(basis::Text(), basis::Text::pack(U""));
}

RC_GTEST_PROP(Text, UnpackAfterPackIsTheIdentityOnScalarValues, ()) {
  // suchThat removes the surrogate range, so every generated character is a scalar value that pack
  // must keep unchanged.
  const auto chars = *rc::gen::container<std::u32string>(rc::gen::suchThat(
      rc::gen::inRange<char32_t>(0, 0x110000), [](char32_t c) { return c < 0xD800 || c > 0xDFFF; }));
  const basis::Text t = basis::Text::pack(chars);
  RC_ASSERT(basis::isValidUtf8(t.utf8()));
  RC_ASSERT(t.unpack() == chars);
  // Revalidating the bytes pack produced must give back an equal Text.
  RC_ASSERT(basis::Text::fromUtf8(t.utf8()) == t);
}

TEST(Text, DecodeLatin1OrderAndTextForm) {
  // Each byte maps to the code point with the same value, so 0xE9 and 0xFF come back as U+00E9 and
  // U+00FF.
  EXPECT_EQ(basis::decodeLatin1("a\xe9\xff").unpack(), (std::u32string{U'a', 0xE9, 0xFF}));
  EXPECT_LT(basis::Text::pack(U"a"), basis::Text::pack(U"\u00e9"));
  // Order follows code points across the three-to-four-byte boundary, which is also the bytewise
  // order of the UTF-8 forms.
  EXPECT_LT(basis::Text::pack(U"\uffff"), basis::Text::pack(U"\U00010000"));
  // The expected form escapes the quote with a backslash and writes U+00E9 as decimal 233. It then
  // inserts \& so that the following 1 is not read as a fourth digit of that escape.
  EXPECT_EQ(basis::show(basis::Text::pack(U"a\"\u00e91")), "\"a\\\"\\233\\&1\"");
  // Even at precedence 11, a text shows as a bare quoted literal with no parentheses.
  EXPECT_EQ(basis::showsPrec(11, basis::Text()), "\"\"");
}

TEST(TextEncodingUtf8, EncodesScalarsAndRaisesOnWhatItCannotEncode) {
  EXPECT_EQ(basis::utf8().name, "UTF-8");
  EXPECT_EQ(basis::utf8().encode(U"a\u00e9\u20ac\U0001F600"), "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
  // Both ends of the surrogate range and the first value past U+10FFFF must each raise.
  for (char32_t bad : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
    try {
      basis::utf8().encode(std::u32string{U'a', bad});
      // Reached only when encode returns instead of throwing.
      ADD_FAILURE() << static_cast<std::uint32_t>(bad);
    } catch (const basis::ErrorCall& e) {
      std::string expected = "recoverEncode: invalid argument (cannot encode character ";
      // showCharLiteral appends the character's literal form, so the expected message is built
      // from that rendering rather than hard-coded.
      basis::showCharLiteral(bad, expected);
      EXPECT_EQ(e.what(), expected + ")");
    }
  }
}

TEST(TextEncodingUtf8, DecodingNamesTheFirstByteThatStartsNoWellFormedSequence) {
  struct Case {
    std::string bytes;
    const char* byte;  // the byte the message names
  };
  // In the truncated case the named byte is e2, the lead of the incomplete sequence at the end,
  // not the first byte of the input.
  const std::vector<Case> cases = {
      {"\xff", "ff"},
      {"ab\x80", "80"},              // lone continuation
      {"a\xc3\xa9\xe2\x82", "e2"},  // truncated at the end
      {"\xc3(", "c3"},               // bad continuation
      {"\xed\xa0\x80", "ed"},        // encoded surrogate
      {"\xc0\x80", "c0"},             // overlong
      {"x\xf4\x90\x80\x80", "f4"},  // above U+10FFFF
  };
  for (const Case& c : cases) {
    try {
      basis::utf8().decode(c.bytes);
      ADD_FAILURE() << c.byte;
    } catch (const basis::ErrorCall& e) {
      EXPECT_EQ(e.what(), std::string("recoverDecode: invalid argument (cannot decode byte sequence "
                                      "starting from byte 0x") +
                              c.byte + ")");
    }
  }
}

RC_GTEST_PROP(TextEncodingUtf8, DecodesExactlyTheValidBytesAsTextDoes, ()) {
  const auto bytes = *biasedBytes();
  const auto text = basis::Text::fromUtf8(bytes);
  // Either decoding succeeds, and then fromUtf8 must succeed with the same characters and encoding
  // must give back the input bytes, or decoding throws and fromUtf8 must fail too.
  try {
    const std::u32string chars = basis::utf8().decode(bytes);
    RC_ASSERT(text.has_value());
    RC_ASSERT(chars == text->unpack());
    RC_ASSERT(basis::utf8().encode(chars) == bytes);
  } catch (const basis::ErrorCall&) {
    RC_ASSERT(!text.has_value());
  }
}

TEST(LazyByteString, EqualityIgnoresChunking) {
  // Empty chunks are dropped, which is why a holds 2 chunks though it was built from 3.
  const auto a = basis::LazyByteString::fromChunks({"ab", "", "cde"});
  const auto b = basis::LazyByteString::fromChunks({"a", "bcd", "e"});
  const auto c = basis::LazyByteString::fromStrict("abcdf");
  EXPECT_EQ(a.chunks().size(), 2u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // Comparison is bytewise across chunk boundaries: abcde sorts before abcdf at its last byte, and
  // the prefix ab sorts before both.
  EXPECT_LT(a, c);
  EXPECT_LT(basis::LazyByteString::fromStrict("ab"), a);
  EXPECT_EQ(basis::LazyByteString(), basis::LazyByteString::fromChunks({"", ""}));
  EXPECT_TRUE(basis::LazyByteString::fromStrict("").null());
  EXPECT_EQ(a.toStrict(), "abcde");
  EXPECT_EQ(a.length(), 5);
}

TEST(LazyByteString, PackUnpackCompareLengthAndTextForm) {
  const std::vector<std::uint8_t> raw = {0, 0x11, 0xff};
  // Packing a byte vector yields a single chunk.
  const auto p = basis::packBytes(raw);
  EXPECT_EQ(p.chunks().size(), 1u);
  EXPECT_EQ(basis::unpackBytes(p), raw);
  const auto x = basis::LazyByteString::fromChunks({"abc", "def"});
  // The total length across chunks, 6 bytes, is compared with the count: equal to 6, greater than
  // 5, less than 7.
  EXPECT_EQ(basis::compareLength(x, 6), basis::EQ);
  EXPECT_EQ(basis::compareLength(x, 5), basis::GT);
  EXPECT_EQ(basis::compareLength(x, 7), basis::LT);
  EXPECT_EQ(basis::compareLength(basis::LazyByteString(), 0), basis::EQ);
  // A negative count is below any length, so even an empty string compares GT against -1.
  EXPECT_EQ(basis::compareLength(basis::LazyByteString(), -1), basis::GT);
  // The byte 0xFF is shown as the decimal escape \255.
  EXPECT_EQ(basis::show(basis::LazyByteString::fromChunks({"a", "\xff"})), "\"a\\255\"");
}

}  // namespace
