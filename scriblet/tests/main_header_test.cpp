// Compiled alone, with nothing but the library's main header: a list of
// texts prints and reads back with it.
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
}

}  // namespace main_header_test
