// Compiled alone, with nothing but the library's main header: a list of
// UUIDs, or of their records, prints and reads back with it, and a list of
// UUIDs encodes and decodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stampwell/stampwell.hpp"

namespace main_header_test {

TEST(MainHeader, ListsOfUUIDsAndRecordsPrintAndReadBack) {
  const stampwell::UUID u = stampwell::fromWords64(0x0011223344556677, 0x8899aabbccddeeff);
  const std::vector<stampwell::UUID> two = {stampwell::nil, u};
  const std::string text = basis::show(two);
  EXPECT_EQ(text, "[00000000-0000-0000-0000-000000000000,00112233-4455-6677-8899-aabbccddeeff]");
  EXPECT_EQ(basis::read<std::vector<stampwell::UUID>>(text), two);
  EXPECT_EQ(basis::read<std::vector<stampwell::UUID>>("[ " + basis::show(u) + " ]"),
            std::vector<stampwell::UUID>{u});

  const std::vector<stampwell::UnpackedUUID> records = {stampwell::unpack(u)};
  EXPECT_EQ(basis::read<std::vector<stampwell::UnpackedUUID>>(basis::show(records)), records);

  const std::string bytes = basis::binary::encode(two);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\0\0\0\0\0\0\0\2", 8));
  EXPECT_EQ(bytes.size(), 8u + 32u);
  const auto back = basis::binary::decode<std::vector<stampwell::UUID>>(bytes);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back.value, two);
}

}  // namespace main_header_test
