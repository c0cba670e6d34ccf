#pragma once
// The record text form of UnpackedUUID, each field in unsigned decimal:
// «UnpackedUUID {time_low = 0, time_mid = 0, ..., node_5 = 0}», in
// parentheses above precedence 10, and its parser. Both are compiled once,
// in libstampwell.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include <basis/read_core.hpp>
#include <basis/show_core.hpp>

#include "stampwell/internal/representation.hpp"

// Each field is evaluated when its part of the text is written; a field whose
// evaluation throws lets that pass through, with the text so far appended.
template <>
struct basis::Show<stampwell::UnpackedUUID> : basis::ShowDefaults<stampwell::UnpackedUUID> {
  // Appends the record form of r to out; linear in the text; throws what a
  // field's evaluation throws.
  static void showsPrec(int d, const stampwell::UnpackedUUID& r, std::string& out);
};

namespace stampwell {
// `os << r`: the record form, written as one field (see basis::writeField).
std::ostream& operator<<(std::ostream& os, const UnpackedUUID& r);
}  // namespace stampwell

// Reads the record form with every field present, in declaration order, each
// value an unsigned number in the field's range; blanks between any two
// lexemes; any number of enclosing parentheses; without them only at
// precedence 11 or below. The fields of a parsed record are evaluated.
template <>
struct basis::Read<stampwell::UnpackedUUID> : basis::ReadDefaults<stampwell::UnpackedUUID> {
  // The parses of in (at most one), each with the rest of the input; linear in
  // the text examined.
  static basis::Parses<stampwell::UnpackedUUID> readsPrec(int d, std::string_view in);
  // The list form "[a,b]" of records; linear in the text examined.
  static basis::Parses<std::vector<stampwell::UnpackedUUID>> readList(std::string_view in);
};
