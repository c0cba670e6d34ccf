#pragma once
// The text form and parser of ShortText (those of the string of its
// characters), the expression that rebuilds it, and its generic view (one
// constructor "fromString" holding the characters).

#include <basis/generic.hpp>
#include <basis/lift.hpp>
#include <basis/read.hpp>
#include <basis/show.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "scriblet/export.h"
#include "scriblet/internal/conversions.hpp"
#include "scriblet/internal/core.hpp"
#include "scriblet/internal/errors.hpp"

namespace scriblet {

// ---- Generic view -------------------------------------------------------------

// The description of the type: "Data.Scriblet", algebraic, one constructor.
SCRIBLET_API const basis::generic::DataType& shortTextDataType();
// Its constructor "fromString" (prefix, no field names).
SCRIBLET_API const basis::generic::Constr& packConstr();

}  // namespace scriblet

// The text form of a text is the string literal of its characters.
template <>
struct basis::Show<scriblet::ShortText> : basis::ShowDefaults<scriblet::ShortText> {
  static void showsPrec(int, const scriblet::ShortText& t, std::string& out) {
    basis::showUtf8StringLiteral(t.bytes(), out);
  }
};

// Reads what a string reads (a string literal, in any parentheses); a
// surrogate escape is stored as U+FFFD, so the result is always UTF-8.
template <>
struct basis::Read<scriblet::ShortText> : basis::ReadDefaults<scriblet::ShortText> {
  // The parses of in, each with the rest of the input; linear in the text
  // examined.
  SCRIBLET_API static basis::Parses<scriblet::ShortText> readsPrec(int d, std::string_view in);
};

// The expression `fromString "..."`: the global variable fromString of the
// library's internal module applied to a string literal of the characters.
template <>
struct basis::Lift<scriblet::ShortText> : basis::LiftDefaults<scriblet::ShortText> {
  // The expression; O(n).
  SCRIBLET_API static basis::expr::Exp lift(const scriblet::ShortText& t);
};

template <>
struct basis::generic::Typeable<scriblet::ShortText> {
  static basis::generic::TypeRep typeRep() {
    return basis::generic::mkTyConApp("ShortText", "Data.Scriblet.Internal");
  }
};

// The generic view: one constructor, "fromString", whose single child is the
// text's characters.
template <>
struct basis::Data<scriblet::ShortText> : basis::DataDefaults<scriblet::ShortText> {
  static basis::generic::DataType dataTypeOf(const scriblet::ShortText&) {
    return scriblet::shortTextDataType();
  }
  static basis::generic::Constr toConstr(const scriblet::ShortText&) { return scriblet::packConstr(); }
  static std::tuple<std::u32string> fields(const scriblet::ShortText& t) {
    return {scriblet::toString(t)};
  }
  static scriblet::ShortText fromFields(std::u32string chars) { return scriblet::fromString(chars); }
  // Rebuilds a text through fromString for the constructor of index 1.
  // Throws basis::ErrorCall "gunfold" for another index, and the generic
  // library's own error for a constructor of a non-algebraic type.
  template <class K, class Z>
  static auto gunfold(K&& k, Z&& z, const basis::generic::Constr& c) {
    if (c.constrIndex() != 1) scriblet::detail::raise(scriblet::detail::ErrorSite::Gunfold);
    return gunfoldWith(k, z);
  }
  static std::nullopt_t dataCast1() noexcept { return std::nullopt; }
  static std::nullopt_t dataCast2() noexcept { return std::nullopt; }
};
