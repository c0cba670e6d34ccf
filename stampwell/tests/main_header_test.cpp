// Compiled alone, with nothing but the library's main header: a list of
// UUIDs, or of their records, prints and reads back with it.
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
}

}  // namespace main_header_test
