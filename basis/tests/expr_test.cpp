/*
 * Tests the expression tree: structural equality that compares names in full, the accessors of
 * infix and signature nodes, a rendering in constructor notation, and lift, which maps standard
 * C++ values to expressions built from the platform's constructors. Deep trees are built
 * iteratively and must compare, render and free without deep recursion. Deep types are checked
 * through depth_check in separate runs on the default and the small stack. Each run builds one
 * shared DeepTypes on its first case and frees it in its last, so the four cases must run in their
 * listed order.
 */
#include "basis/expr.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "basis/lift.hpp"
#include "depth_check.hpp"

namespace {

namespace ex = basis::expr;

// Integer literal shorthand; the render table shows that lit(-1) prints as LitE (IntegerL (-1)).
ex::Exp lit(std::int64_t n) { return ex::LitE(ex::IntegerL(n)); }

// appsE applies its arguments left to right, so appsE(f, {x, y}) builds AppE(AppE(f, x), y), which
// is why a equals b.
TEST(Expressions, EqualityIsStructuralAndSeesNamesInFull) {
  const ex::Name fromList = ex::mkNameG_v("hashgrove", "Data.HashMap.Internal.Array", "fromList'");
  const ex::Exp a = ex::appsE(ex::VarE(fromList), {lit(2), ex::ListE({lit(1), lit(2)})});
  const ex::Exp b = ex::AppE(ex::AppE(ex::VarE(fromList), lit(2)), ex::ListE({lit(1), lit(2)}));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.kind(), ex::Exp::Kind::AppE);
  // a is AppE(AppE(f, 2), list), so function() yields AppE(f, 2) and argument() yields the literal
  // 2.
  EXPECT_EQ(a.function().argument().lit().integer.magnitude, 2u);
  // Another package, module, name space or flavour is another name.
  for (const ex::Name& other :
       {ex::mkNameG_v("base", "Data.HashMap.Internal.Array", "fromList'"),
        ex::mkNameG_v("hashgrove", "Data.HashMap.Internal", "fromList'"),
        ex::mkNameG_d("hashgrove", "Data.HashMap.Internal.Array", "fromList'"),
        ex::mkNameS("fromList'")}) {
    EXPECT_NE(ex::VarE(fromList), ex::VarE(other));
  }
  EXPECT_NE(ex::VarE(fromList), ex::ConE(fromList));
  EXPECT_NE(ex::ListE({lit(1)}), ex::TupE({lit(1)}));
  EXPECT_NE(ex::ListE({lit(1)}), ex::ListE({lit(1), lit(1)}));
  // A literal keeps a magnitude and a sign flag: a signed 0 and an unsigned 0 compare equal, while
  // -1 and 1 share magnitude 1 but differ in sign.
  EXPECT_EQ(ex::IntegerL(0), ex::IntegerL(std::uint64_t{0}));
  EXPECT_NE(ex::IntegerL(-1), ex::IntegerL(std::uint64_t{1}));
}

// left() and right() return pointers, which are null when a section leaves out that operand.
TEST(Expressions, InfixSectionsAndSignatures) {
  const ex::Exp dollarBang = ex::VarE(ex::mkNameG_v("base", "GHC.Base", "$!"));
  const ex::Exp full = ex::InfixE(lit(1), dollarBang, lit(2));
  ASSERT_NE(full.left(), nullptr);
  ASSERT_NE(full.right(), nullptr);
  EXPECT_EQ(*full.left(), lit(1));
  EXPECT_EQ(*full.right(), lit(2));
  EXPECT_EQ(full.op(), dollarBang);
  const ex::Exp section = ex::InfixE(std::nullopt, dollarBang, lit(2));
  EXPECT_EQ(section.left(), nullptr);
  EXPECT_EQ(*section.right(), lit(2));
  EXPECT_NE(full, section);
  const ex::Type intT = ex::ConT(ex::mkNameG_tc("ghc-prim", "GHC.Types", "Int"));
  const ex::Exp sig = ex::SigE(lit(3), ex::AppT(ex::ListT(), intT));
  // sig's type is AppT(ListT, Int), so argument() returns the element type Int.
  EXPECT_EQ(sig.type().argument(), intT);
  EXPECT_NE(sig, ex::SigE(lit(3), intT));
}

TEST(Expressions, RenderUsesTheConstructorsNotation) {
  const ex::Exp leaf = ex::ConE(ex::mkNameG_d("hashgrove", "Data.HashMap.Internal", "Leaf"));
  const ex::Exp dollarBang = ex::VarE(ex::mkNameG_v("base", "GHC.Base", "$!"));
  struct Case {
    ex::Exp e;
    std::string text;
  };
  // Negative literals are parenthesised, the largest uint64 prints in full, characters and strings
  // are escaped, and global names print as package:module.name. Tuple elements are wrapped in
  // Just, because a tuple slot may be empty, while list elements are not.
  const std::vector<Case> cases = {
      {lit(-1), "LitE (IntegerL (-1))"},
      {ex::LitE(ex::IntegerL(std::numeric_limits<std::uint64_t>::max())),
       "LitE (IntegerL 18446744073709551615)"},
      {ex::LitE(ex::CharL(U'\n')), "LitE (CharL '\\n')"},
      {ex::LitE(ex::StringL(U"a\"b")), "LitE (StringL \"a\\\"b\")"},
      {ex::AppE(leaf, lit(5)),
       "AppE (ConE hashgrove:Data.HashMap.Internal.Leaf) (LitE (IntegerL 5))"},
      {ex::InfixE(lit(1), dollarBang, std::nullopt),
       "InfixE (Just (LitE (IntegerL 1))) (VarE base:GHC.Base.$!) Nothing"},
      {ex::InfixE(std::nullopt, dollarBang, lit(2)),
       "InfixE Nothing (VarE base:GHC.Base.$!) (Just (LitE (IntegerL 2)))"},
      {ex::ListE({}), "ListE []"},
      {ex::ListE({lit(1), ex::VarE(ex::mkNameS("x"))}),
       "ListE [LitE (IntegerL 1),VarE x]"},
      {ex::TupE({lit(1), lit(2)}), "TupE [Just (LitE (IntegerL 1)),Just (LitE (IntegerL 2))]"},
      {ex::SigE(lit(1), ex::ConT(ex::mkNameS("Int"))), "SigE (LitE (IntegerL 1)) (ConT Int)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ex::render(c.e), c.text);
}

TEST(Expressions, DeepTreesCompareRenderAndFreeWithoutDeepRecursion) {
  auto deep = [] {
    ex::Exp e = lit(0);
    const ex::Exp f = ex::VarE(ex::mkNameS("f"));
    // Each pass wraps the previous tree as the argument of f, so the tree is 100,000 levels deep.
    // It is built in a loop, not by recursion.
    for (int i = 0; i < 100000; ++i) e = ex::AppE(f, std::move(e));
    return e;
  };
  const ex::Exp a = deep();
  const ex::Exp b = deep();
  EXPECT_EQ(a, b);
  const std::string text = ex::render(a);
  // The outermost level is not parenthesised, so the text starts "AppE (VarE f) (A". Below,
  // 100,000 levels of 16 characters each, less 2 for the outer parentheses, plus 19 for the
  // literal, give 1,600,017 characters.
  EXPECT_EQ(text.substr(0, 16), "AppE (VarE f) (A");
  // Every level but the outermost is parenthesised, and so is the literal.
  EXPECT_EQ(text.size(), 100000u * std::string("(AppE (VarE f) )").size() - 2 +
                             std::string("(LitE (IntegerL 0))").size());
}

// Types a million levels deep (a tenth under a sanitizer) on the default
// stack, many times the main thread's 8 MiB; a tenth of that on the 256 KiB
// thread, still forty times its stack and several segments (more only adds
// page faults of fresh heap there). Compared and printed in a child with a
// watchdog. Each stack's child builds them when its first case asks and frees
// them in its last, so that no child reads pages its parent wrote (on this
// machine the first touch of such a page costs more than building it).
struct DeepTypes {
  // Wraps the bottom constructor in depth list levels. For example, depth 2 gives AppT ListT (AppT
  // ListT (ConT Int)).
  static ex::Type deepType(std::int64_t depth, const char* bottom) {
    ex::Type t = ex::ConT(ex::mkNameS(bottom));
    for (std::int64_t i = 0; i < depth; ++i) t = ex::AppT(ex::ListT(), std::move(t));
    return t;
  }
  explicit DeepTypes(std::int64_t d) : depth(d) {}
  // Must stay declared before the types, because their default initialisers read depth and run in
  // declaration order.
  std::int64_t depth;
  ex::Type a = deepType(depth, "Int");
  ex::Type b = deepType(depth, "Int");
  ex::Type c = deepType(depth, "Char");
  ex::Exp sigA = ex::SigE(lit(1), a);
  ex::Exp sigB = ex::SigE(lit(1), b);
  ex::Exp sigC = ex::SigE(lit(1), c);

  // A function-local static, so there is one per process, and each isolated run has its own.
  static std::optional<DeepTypes>& held() {
    static std::optional<DeepTypes> types;
    return types;
  }
  // Builds on the first call only; later calls return the existing types and ignore depth.
  static const DeepTypes& get(std::int64_t depth) {
    if (!held()) held().emplace(depth);
    return *held();
  }
};

std::vector<depth_check::Case> deepTypeCases(std::int64_t depth) {
  using depth_check::watched;
  return {
      {"equal types compare equal, a different bottom unequal", watched(300, [depth] {
         const DeepTypes& t = DeepTypes::get(depth);
         if (!(t.a == t.b)) return std::string("equal types compared unequal");
         if (t.a == t.c) return std::string("types with different bottoms compared equal");
         return std::string();
       })},
      {"a type renders", watched(300, [depth] {
         const std::string text = ex::render(DeepTypes::get(depth).a);
         const std::string level = "(AppT ListT )";
         // Each level adds 13 characters and the outer level drops 2. For depth 3: 39 - 2 + 10 =
         // 47 characters.
         const auto want = static_cast<std::size_t>(depth) * level.size() - 2 + std::string("(ConT Int)").size();
         if (text.size() != want) return "rendered " + std::to_string(text.size()) + " bytes";
         if (text.substr(0, 15) != "AppT ListT (App") return "rendered " + text.substr(0, 15);
         return std::string();
       })},
      {"signatures over them compare and render", watched(300, [depth] {
         const DeepTypes& t = DeepTypes::get(depth);
         if (!(t.sigA == t.sigB)) return std::string("equal signatures compared unequal");
         if (t.sigA == t.sigC) return std::string("different signatures compared equal");
         if (ex::render(t.sigA).size() <= static_cast<std::size_t>(depth)) return std::string("signature rendered short");
         return std::string();
       })},
      {"the types and signatures are freed", watched(300, [depth] {
         // Builds the types if no earlier case did, so the reset always frees a full-depth tree.
         DeepTypes::get(depth);
         DeepTypes::held().reset();
         return std::string();
       })},
  };
}

TEST(Expressions, DeepTypesCompareRenderAndFreeAtAnyDepth) {
  constexpr std::int64_t depth = depth_check::kDeepTable;
  // failuresOn returns the failure messages of its cases joined together. The small stack gets a
  // tenth of the depth, and an empty sum means both passed.
  EXPECT_EQ(depth_check::failuresOn(depth_check::Stack::Default, deepTypeCases(depth)) +
                depth_check::failuresOn(depth_check::Stack::Small, deepTypeCases(depth / 10)),
            "");
}

TEST(Lifting, StandardTypesLiftToThePlatformsConstructors) {
  const auto con = [](const char* pkg, const char* mod, const char* occ) {
    return ex::ConE(ex::mkNameG_d(pkg, mod, occ));
  };
  EXPECT_EQ(basis::lift(std::int64_t{-3}), lit(-3));
  EXPECT_EQ(basis::lift(std::numeric_limits<std::uint64_t>::max()),
            ex::LitE(ex::IntegerL(std::numeric_limits<std::uint64_t>::max())));
  // The largest uint64 must keep its magnitude positive, not wrap to a negative number.
  EXPECT_FALSE(basis::lift(std::numeric_limits<std::uint64_t>::max()).lit().integer.negative);
  EXPECT_EQ(basis::lift(true), con("ghc-prim", "GHC.Types", "True"));
  EXPECT_EQ(basis::lift(basis::unit), con("ghc-prim", "GHC.Tuple", "()"));
  EXPECT_EQ(basis::lift(basis::GT), con("ghc-prim", "GHC.Types", "GT"));
  EXPECT_EQ(basis::lift(U'x'), ex::LitE(ex::CharL(U'x')));
  EXPECT_EQ(basis::lift(std::optional<std::int64_t>()), con("base", "GHC.Maybe", "Nothing"));
  EXPECT_EQ(basis::lift(std::optional<std::int64_t>(1)),
            ex::AppE(con("base", "GHC.Maybe", "Just"), lit(1)));
  using E = basis::Either<std::int64_t, bool>;
  EXPECT_EQ(basis::lift(E::right(false)),
            ex::AppE(con("base", "Data.Either", "Right"), con("ghc-prim", "GHC.Types", "False")));
  using T = basis::These<std::int64_t, std::int64_t>;
  EXPECT_EQ(basis::lift(T::these(1, 2)),
            ex::appsE(con("these", "Data.These", "These"), {lit(1), lit(2)}));
  EXPECT_EQ(basis::lift(basis::Identity<std::int64_t>{4}),
            ex::AppE(con("base", "Data.Functor.Identity", "Identity"), lit(4)));
  EXPECT_EQ(basis::lift(std::pair<std::int64_t, char32_t>{1, U'a'}),
            ex::TupE({lit(1), ex::LitE(ex::CharL(U'a'))}));
  EXPECT_EQ(basis::lift(std::tuple<std::int64_t, std::int64_t, std::int64_t>{1, 2, 3}),
            ex::TupE({lit(1), lit(2), lit(3)}));
  EXPECT_EQ(basis::lift(std::vector<std::int64_t>{1, 2}), ex::ListE({lit(1), lit(2)}));
  // A u32string lifts as a list of character literals. liftString, below, yields a single string
  // literal instead.
  EXPECT_EQ(basis::lift(std::u32string(U"ab")),
            ex::ListE({ex::LitE(ex::CharL(U'a')), ex::LitE(ex::CharL(U'b'))}));
  EXPECT_EQ(basis::liftString(U"ab"), ex::LitE(ex::StringL(U"ab")));
  // A Lazy lifts as the expression of its forced value.
  EXPECT_EQ(basis::lift(basis::Lazy<std::int64_t>::defer([] { return std::int64_t{9}; })), lit(9));
  EXPECT_EQ(basis::liftTyped(std::int64_t{5}).unType, basis::lift(std::int64_t{5}));
}

}  // namespace
