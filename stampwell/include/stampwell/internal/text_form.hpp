#pragma once
// The text form and the parser of a UUID (basis::Show, basis::Read): its
// canonical text.

#include <string>
#include <string_view>
#include <vector>

#include <basis/read_core.hpp>
#include <basis/show_core.hpp>

#include "stampwell/internal/canonical_text.hpp"

// The text form of a UUID is its canonical text, at every precedence; a list
// prints as «[t1,t2]».
template <>
struct basis::Show<stampwell::UUID> : basis::ShowDefaults<stampwell::UUID> {
  static void showsPrec(int, stampwell::UUID u, std::string& out) {
    char text[stampwell::canonicalLength];
    stampwell::writeCanonical(u, text);
    out.append(text, stampwell::canonicalLength);
  }
};

// Parsing ignores the precedence: after leading blanks, the next 36
// characters must be a canonical text; nothing after them is examined.
// Parentheses around a UUID are not accepted (around a list they are, as for
// every list). Never throws. Compiled once, in libstampwell.
template <>
struct basis::Read<stampwell::UUID> : basis::ReadDefaults<stampwell::UUID> {
  // The one parse of a canonical text after blanks, or none. O(1).
  static basis::Parses<stampwell::UUID> readsPrec(int, std::string_view in);
  // The list form "[a,b]", blanks allowed between the tokens; O(n). Compiled
  // in the library, so a std::vector<UUID> reads with this header alone.
  static basis::Parses<std::vector<stampwell::UUID>> readList(std::string_view in);
};
