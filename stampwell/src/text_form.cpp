/*
 * Reads a UUID through the generic read interface. The precedence is ignored. After leading
 * blanks, exactly the next canonicalLength characters must form canonical text, so parentheses
 * never parse, and anything after them is returned as the rest. readList builds the list form on
 * it.
 */
#include "stampwell/internal/text_form.hpp"

#include <basis/read.hpp>

basis::Parses<stampwell::UUID> basis::Read<stampwell::UUID>::readsPrec(int, std::string_view in) {
  const std::string_view rest = basis::skipSpaces(in);
  if (rest.size() < stampwell::canonicalLength) return {};
  const auto u = stampwell::fromASCIIBytes(rest.substr(0, stampwell::canonicalLength));
  if (!u) return {};
  return {{*u, rest.substr(stampwell::canonicalLength)}};
}

basis::Parses<std::vector<stampwell::UUID>> basis::Read<stampwell::UUID>::readList(std::string_view in) {
  return basis::readListWith(basis::readPrecOf<stampwell::UUID>(), in);
}
