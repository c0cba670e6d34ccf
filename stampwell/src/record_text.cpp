/*
 * Gives the unpacked UUID record its text form. showsPrec writes it as a named record of eleven
 * fields in declaration order, and operator<< sends that same text to a stream. readsPrec parses
 * the layout back: it takes the same names in the same order, reads each value at its field's
 * width, and builds the record. readList reuses readsPrec for the bracketed list form.
 */
#include "stampwell/internal/record_text.hpp"

#include <basis/read.hpp>
#include <basis/show.hpp>

#include <array>
#include <cstdint>
#include <ostream>

void basis::Show<stampwell::UnpackedUUID>::showsPrec(int d, const stampwell::UnpackedUUID& r,
                                                     std::string& out) {
  // This field order must match the names array and the argument order in readsPrec, or shown text
  // would not read back.
  basis::showRecord(d, out, "UnpackedUUID", [&](basis::RecordFields& f) {
    f.field("time_low", r.time_low)
        .field("time_mid", r.time_mid)
        .field("time_hi_and_version", r.time_hi_and_version)
        .field("clock_seq_hi_res", r.clock_seq_hi_res)
        .field("clock_seq_low", r.clock_seq_low)
        .field("node_0", r.node_0)
        .field("node_1", r.node_1)
        .field("node_2", r.node_2)
        .field("node_3", r.node_3)
        .field("node_4", r.node_4)
        .field("node_5", r.node_5);
  });
}

std::ostream& stampwell::operator<<(std::ostream& os, const UnpackedUUID& r) {
  return basis::writeShown(os, r);
}

basis::Parses<stampwell::UnpackedUUID> basis::Read<stampwell::UnpackedUUID>::readsPrec(
    int d, std::string_view in) {
  using std::uint16_t, std::uint32_t, std::uint8_t;
  // Same order as showsPrec writes the fields. readRecord pairs name i with the i-th type
  // argument, so the widths run 32, 16, 16, then eight 8-bit fields.
  static constexpr std::array<std::string_view, 11> names = {
      "time_low", "time_mid", "time_hi_and_version", "clock_seq_hi_res", "clock_seq_low",
      "node_0",   "node_1",   "node_2",              "node_3",           "node_4",
      "node_5"};
  auto record = [](int p, std::string_view s) {
    return basis::readRecord<stampwell::UnpackedUUID, uint32_t, uint16_t, uint16_t, uint8_t,
                             uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t>(
        p, s, "UnpackedUUID", names,
        [](uint32_t a, uint16_t b, uint16_t c, uint8_t e, uint8_t f, uint8_t n0, uint8_t n1,
           uint8_t n2, uint8_t n3, uint8_t n4, uint8_t n5) {
          return stampwell::UnpackedUUID{a, b, c, e, f, n0, n1, n2, n3, n4, n5};
        });
  };
  // record is applied through runParens with precedence d. The record tests expect bare text only
  // up to level 11, and parenthesised text at any level.
  return basis::runParens(record, d, in);
}

basis::Parses<std::vector<stampwell::UnpackedUUID>> basis::Read<stampwell::UnpackedUUID>::readList(
    std::string_view in) {
  return basis::readListWith(basis::readPrecOf<stampwell::UnpackedUUID>(), in);
}
