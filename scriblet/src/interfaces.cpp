/*
 * Formats a text as a printf string argument, reads a format directive, and gives the generic
 * description, parser and lifted expression of ShortText. Parsing and lifting both pass through
 * the string of characters: readsPrec turns each string parse into a text, and lift applies
 * fromString to that string.
 */
#include "scriblet/internal/interfaces.hpp"

#include <basis/error.hpp>
#include <basis/lift.hpp>
#include <basis/read.hpp>

#include "scriblet/internal/slicing.hpp"

namespace scriblet {

std::string formatArg(const ShortText& t, const FieldFormat& format) {
  // Only the conversions s and v are accepted; any other character throws before anything is
  // built.
  if (format.conversion != U's' && format.conversion != U'v') {
    std::string message = "printf: bad formatting char ";
    basis::showCharLiteral(format.conversion, message);
    throw basis::ErrorCall(std::move(message));
  }
  // At most `precision` characters: cut at a code-point boundary.
  ShortText shown = t;
  // The precision counts code points, so splitAt cuts at a boundary: precision 2 on "héllo" keeps
  // "hé", three bytes.
  if (format.precision && *format.precision >= 0) shown = splitAt(*format.precision, t).first;
  std::string out;
  const std::int64_t width = format.width.value_or(0);
  // Width counts code points, so the length is computed only when there is a positive width to pad
  // to.
  const std::int64_t have = width > 0 ? length(shown) : 0;
  // For example, width 5 and "hé" give a pad of 3; a width at or below the length gives none.
  const std::size_t pad = width > have ? static_cast<std::size_t>(width - have) : 0;
  out.reserve(shown.size() + pad);
  if (!format.leftAdjust) out.append(pad, ' ');
  out.append(shown.bytes());
  if (format.leftAdjust) out.append(pad, ' ');
  return out;
}

// The conversion is only the first character; flags, width and precision stay at their defaults,
// and the rest of the format is returned.
std::pair<FieldFormat, std::u32string> parseFormat(const ShortText&, std::u32string_view format) {
  if (format.empty()) throw basis::ErrorCall("printf: formatting string ended prematurely");
  FieldFormat f;
  f.conversion = format[0];
  return {f, std::u32string(format.substr(1))};
}

const basis::generic::DataType& shortTextDataType() {
  static const basis::generic::DataType type = basis::generic::mkDataType(
      "Data.Scriblet", {basis::generic::ConstrSpec{"fromString", {}, basis::generic::Fixity::Prefix}});
  return type;
}

const basis::generic::Constr& packConstr() {
  // Index 1 is the one constructor, the only index gunfold accepts.
  static const basis::generic::Constr c = shortTextDataType().indexConstr(1);
  return c;
}

}  // namespace scriblet

basis::Parses<scriblet::ShortText> basis::Read<scriblet::ShortText>::readsPrec(int d,
                                                                               std::string_view in) {
  basis::Parses<scriblet::ShortText> out;
  // Every string parse gives one text, keeping its rest; fromString stores surrogates as U+FFFD.
  for (auto& [chars, rest] : basis::Read<std::u32string>::readsPrec(d, in)) {
    out.emplace_back(scriblet::fromString(chars), rest);
  }
  return out;
}

basis::Parses<std::vector<scriblet::ShortText>> basis::Read<scriblet::ShortText>::readList(
    std::string_view in) {
  return basis::readListWith(basis::readPrecOf<scriblet::ShortText>(), in);
}

basis::expr::Exp basis::Lift<scriblet::ShortText>::lift(const scriblet::ShortText& t) {
  return basis::expr::AppE(
      basis::expr::VarE(basis::expr::mkNameG_v(scriblet::kPackage, "Data.Scriblet.Internal", "fromString")),
      basis::liftString(scriblet::toString(t)));
}
