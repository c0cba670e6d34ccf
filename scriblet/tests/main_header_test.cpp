// Compiled alone, with nothing but the library's main header: a list of
// texts prints, reads back, encodes and decodes with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scriblet/scriblet.hpp"

namespace main_header_test {

TEST(MainHeader, ListsOfTextsPrintAndReadBack) {
  using namespace scriblet::literals;
  const std::vector<scriblet::ShortText> texts = {U"a"_st, U"b\"\u00e9"_st, scriblet::ShortText()};
  const std::string text = basis::show(texts);
  EXPECT_EQ(text, "[\"a\",\"b\\\"\\233\",\"\"]");
  EXPECT_EQ(basis::read<std::vector<scriblet::ShortText>>(text), texts);
  EXPECT_EQ(basis::read<std::vector<scriblet::ShortText>>(" [ \"x\" ,\"y\" ] "),
            (std::vector<scriblet::ShortText>{U"x"_st, U"y"_st}));

  const std::vector<scriblet::ShortText> two = {U"a"_st, scriblet::ShortText()};
  const std::string bytes = basis::binary::encode(two);
  EXPECT_EQ(bytes, std::string("\0\0\0\0\0\0\0\2\0\0\0\0\0\0\0\1a\0\0\0\0\0\0\0\0", 25));
  const auto back = basis::binary::decode<std::vector<scriblet::ShortText>>(bytes);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back.value, two);
}

}  // namespace main_header_test
