/*
 * Gives expression values for fixed constructors and for strings. A macro defines each constructor
 * function, which builds a constructor expression from a global name of package, module and
 * occurrence name, and caches it in a function-local static. conOrdering picks among the three
 * ordering constructors, and the u32string lift turns text into a list of character literals.
 */
#include "basis/lift.hpp"

namespace basis::detail {

// A constructor reference built once and shared.
#define BASIS_CONSTRUCTOR(fn, package, module, occ)                               \
  expr::Exp fn() {                                                                \
    static const expr::Exp e = expr::ConE(expr::mkNameG_d(package, module, occ)); \
    return e;                                                                     \
  }

// Each function builds its expression on its first call and returns a copy of that same value
// afterwards.
BASIS_CONSTRUCTOR(conTrue, "ghc-prim", "GHC.Types", "True")
BASIS_CONSTRUCTOR(conFalse, "ghc-prim", "GHC.Types", "False")
BASIS_CONSTRUCTOR(conUnit, "ghc-prim", "GHC.Tuple", "()")
BASIS_CONSTRUCTOR(conNothing, "base", "GHC.Maybe", "Nothing")
BASIS_CONSTRUCTOR(conJust, "base", "GHC.Maybe", "Just")
BASIS_CONSTRUCTOR(conLeft, "base", "Data.Either", "Left")
BASIS_CONSTRUCTOR(conRight, "base", "Data.Either", "Right")
BASIS_CONSTRUCTOR(conThis, "these", "Data.These", "This")
BASIS_CONSTRUCTOR(conThat, "these", "Data.These", "That")
BASIS_CONSTRUCTOR(conThese, "these", "Data.These", "These")
BASIS_CONSTRUCTOR(conIdentity, "base", "Data.Functor.Identity", "Identity")
expr::Exp conLT();
expr::Exp conEQ();
expr::Exp conGT();

BASIS_CONSTRUCTOR(conLT, "ghc-prim", "GHC.Types", "LT")
BASIS_CONSTRUCTOR(conEQ, "ghc-prim", "GHC.Types", "EQ")
BASIS_CONSTRUCTOR(conGT, "ghc-prim", "GHC.Types", "GT")

#undef BASIS_CONSTRUCTOR

expr::Exp conOrdering(Ordering o) { return o == LT ? conLT() : (o == EQ ? conEQ() : conGT()); }

}  // namespace basis::detail

namespace basis {

// Each code point becomes one character literal, in order; an empty string gives an empty list
// expression.
expr::Exp Lift<std::u32string>::lift(const std::u32string& s) {
  std::vector<expr::Exp> parts;
  parts.reserve(s.size());
  for (char32_t c : s) parts.push_back(expr::LitE(expr::CharL(c)));
  return expr::ListE(std::move(parts));
}

}  // namespace basis
