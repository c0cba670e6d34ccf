/*
 * Lifts a UUID to the expression of its constructor applied to its two words, first then second,
 * as integer literals.
 */
#include "stampwell/internal/expression.hpp"

namespace stampwell::detail {

const basis::expr::Exp& uuidConstructorExp() {
  // Built on first use and shared by every lift.
  static const basis::expr::Exp constructor =
      basis::expr::ConE(basis::expr::mkNameG_d(kPackage, "Data.Stampwell.Internal", "UUID"));
  return constructor;
}

}  // namespace stampwell::detail

basis::expr::Exp basis::Lift<stampwell::UUID>::lift(stampwell::UUID u) {
  using namespace basis::expr;
  return AppE(AppE(stampwell::detail::uuidConstructorExp(), LitE(IntegerL(u.firstWord()))),
              LitE(IntegerL(u.secondWord())));
}
