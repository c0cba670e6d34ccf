/*
 * Tests the UUID instances in the generic layer. Deep evaluation forces a deferred UUID exactly
 * once. lift builds the constructor applied to the two words as integer literals. The Data
 * instance treats a UUID as an opaque value named by its canonical text, with no fields and no
 * constructors; fixity, gunfold and indexed queries raise instead of returning, and the one-layer
 * maps never call their function.
 */
#include <gtest/gtest.h>

#include <vector>

#include <basis/generic.hpp>  // gmapM and its kin in Maybe: the Monad instances
#include <basis/nfdata.hpp>   // deep evaluation of a vector

#include "generators.hpp"
#include "stampwell/stampwell.hpp"

namespace {

using stampwell::UUID;
using stampwell::testing::kCounting;

TEST(UUIDDeepEvaluation, ForcesADeferredUUIDAndNothingElse) {
  int built = 0;
  // The counter shows whether, and how often, rnf runs the deferred computation.
  const auto deferred = basis::Lazy<UUID>::defer([&] { ++built; return kCounting; });
  EXPECT_FALSE(deferred.isEvaluated());
  basis::rnf(deferred);
  EXPECT_TRUE(deferred.isEvaluated());
  EXPECT_EQ(built, 1);
  // These calls have nothing to observe; they only need to compile and return.
  basis::rnf(kCounting);
  basis::rnf(std::vector<UUID>{kCounting, stampwell::nil});
  // Checked at compile time: UUID satisfies the library's deep-evaluation concept.
  static_assert(basis::NFDataType<UUID>);
}

}  // namespace

namespace {

using namespace basis::expr;

// Builds the expected tree, the constructor applied to the first word and that result applied to
// the second, each word as an integer literal.
Exp uuidExp(std::uint64_t first, std::uint64_t second) {
  return AppE(AppE(ConE(mkNameG_d("stampwell", "Data.Stampwell.Internal", "UUID")),
                   LitE(IntegerL(first))),
              LitE(IntegerL(second)));
}

TEST(UUIDLift, ConstructorAppliedToTheTwoWords) {
  const Exp e = basis::lift(UUID(1, 2));
  EXPECT_EQ(e, uuidExp(1, 2));
  ASSERT_EQ(e.kind(), Exp::Kind::AppE);
  EXPECT_EQ(e.function().function().kind(), Exp::Kind::ConE);
  EXPECT_EQ(e.function().function().name().occName, "UUID");
  EXPECT_EQ(e.function().function().name().module, "Data.Stampwell.Internal");
  EXPECT_EQ(basis::liftTyped(UUID(1, 2)).unType, e);
}

TEST(UUIDLift, TopBitWordsAreLargePositiveLiterals) {
  // Words with the top bit set must not become negative literals. ~0 is 18446744073709551615 and 1
  // << 63 is 9223372036854775808, as the magnitudes assert.
  const Exp e = basis::lift(UUID(~0ULL, 1ULL << 63));
  const Lit& first = e.function().argument().lit();
  const Lit& second = e.argument().lit();
  EXPECT_FALSE(first.integer.negative);
  EXPECT_EQ(first.integer.magnitude, 18446744073709551615ULL);
  EXPECT_FALSE(second.integer.negative);
  EXPECT_EQ(second.integer.magnitude, 9223372036854775808ULL);
  EXPECT_EQ(e, uuidExp(~0ULL, 1ULL << 63));
}

}  // namespace

namespace {

namespace generic = basis::generic;

TEST(UUIDData, ConstructorIsNamedByTheCanonicalText) {
  EXPECT_EQ(generic::toConstr(stampwell::nil).showConstr(),
            "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(generic::toConstr(UUID(~0ULL, ~0ULL)).showConstr(),
            "ffffffff-ffff-ffff-ffff-ffffffffffff");
  // A UUID has no fields, so there are no sub-terms to traverse.
  EXPECT_TRUE(generic::toConstr(kCounting).constrFields().empty());
  EXPECT_EQ(generic::toConstr(kCounting).constrType(), generic::dataTypeOf(kCounting));
}

TEST(UUIDData, FixityRaisesOnlyWhenAskedFor) {
  const generic::Constr c = generic::toConstr(kCounting);
  EXPECT_EQ(c.showConstr(), stampwell::testing::kCountingText);
  // constrFixity raises only when called; showConstr on the same Constr succeeded just above.
  try {
    (void)c.constrFixity();
    FAIL() << "fixity did not raise";
  } catch (const basis::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "fixity");
    ASSERT_EQ(e.callStack().entries.size(), 1u);
    // The call stack holds exactly one entry, and its recorded source span must match exactly.
    EXPECT_EQ(e.callStack().entries[0],
              (basis::CallSite{"error", "stampwell", "Data.Stampwell.Internal",
                               "src/Data/Stampwell/Internal", 570, 52, 570, 57}));
  }
}

TEST(UUIDData, TypeIsNamedAndHasNoConstructors) {
  const generic::DataType t = generic::dataTypeOf(kCounting);
  EXPECT_EQ(t.name(), "Data.Stampwell.UUID");
  // The representation is NoRep with no algebraic constructors, so asking for constrs raises.
  EXPECT_EQ(t.rep(), generic::DataRep::NoRep);
  EXPECT_FALSE(t.isAlgType());
  EXPECT_THROW((void)t.constrs(), basis::ErrorCall);
  EXPECT_EQ(t, generic::dataTypeOf(stampwell::nil));
  EXPECT_EQ(generic::typeRep<UUID>(), generic::mkTyConApp("UUID", "Data.Stampwell.Internal"));
}

TEST(UUIDData, GunfoldRaisesFromTheLibrarysSite) {
  const generic::Constr c = generic::toConstr(kCounting);
  try {
    (void)basis::Data<UUID>::gunfold([](auto&&...) { return 0; }, [](auto&&...) { return 0; }, c);
    FAIL() << "gunfold did not raise";
  } catch (const basis::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "gunfold");
    ASSERT_EQ(e.callStack().entries.size(), 1u);
    EXPECT_EQ(e.callStack().entries[0],
              (basis::CallSite{"error", "stampwell", "Data.Stampwell.Internal",
                               "src/Data/Stampwell/Internal", 571, 20, 571, 25}));
  }
}

TEST(UUIDData, OneLayerMapsSeeNoChildrenAndNeverCallTheFunction) {
  int calls = 0;
  auto g = [&](const auto& x) { ++calls; return x; };
  using D = basis::Data<UUID>;
  // gfoldl hands back the wrapped value without ever applying the step function, because there are
  // no children.
  EXPECT_EQ(D::gfoldl([&](auto&& acc, auto&&) { ++calls; return acc; },
                      [](const UUID& u) { return u; }, kCounting),
            kCounting);
  EXPECT_EQ(generic::gmapT(g, kCounting), kCounting);
  EXPECT_TRUE(generic::gmapQ<int>([&](const auto&) { ++calls; return 1; }, kCounting).empty());
  EXPECT_EQ(D::gmapQl([](int a, int b) { return a + b; }, 7, [&](const auto&) { ++calls; return 1; },
                      kCounting),
            7);
  EXPECT_EQ(D::gmapQr([](int a, int b) { return a + b; }, 7, [&](const auto&) { ++calls; return 1; },
                      kCounting),
            7);
  auto inMaybe = [&](const auto& x) { ++calls; return std::optional(x); };
  // gmapM succeeds with the value unchanged. gmapMp and gmapMo give nothing, because there is no
  // child for inMaybe to succeed on.
  EXPECT_EQ(D::gmapM<basis::OptionalTag>(inMaybe, kCounting), std::optional(kCounting));
  EXPECT_EQ(D::gmapMp<basis::OptionalTag>(inMaybe, kCounting), std::nullopt);
  EXPECT_EQ(D::gmapMo<basis::OptionalTag>(inMaybe, kCounting), std::nullopt);
  // A count of zero shows that none of the functions ran.
  EXPECT_EQ(calls, 0);
}

TEST(UUIDData, GmapQiRaisesForEveryIndex) {
  // Indices both inside and outside any plausible range raise, since there are no children to
  // index. The error is fromJust of Nothing in Data.Data.
  for (std::int64_t i : {0, 1, -1, 15}) {
    try {
      (void)generic::gmapQi<int>(i, [](const auto&) { return 1; }, kCounting);
      FAIL() << "gmapQi did not raise for " << i;
    } catch (const basis::FromJustNothing& e) {
      ASSERT_FALSE(e.callStack().entries.empty());
      const basis::CallSite& site = e.callStack().entries[0];
      EXPECT_EQ(site.function, "fromJust");
      EXPECT_EQ(site.module, "Data.Data");
    }
  }
}

}  // namespace
