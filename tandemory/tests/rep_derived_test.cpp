// The operations derived from tabulate and index.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "basis/cofree.hpp"
#include "basis/seq.hpp"
#include "tandemory/functor/rep.hpp"
#include "tandemory/internal/co.hpp"

namespace {
namespace rep_derived_test {

using namespace tandemory;
using Int = std::int64_t;
using Fn = basis::FunctionFrom<Int>;
using Str = basis::FunctionFrom<std::string>;
using IntTable = std::function<Int(const Int&)>;
using StrTable = std::function<std::string(const std::string&)>;

// A function table that records every position it is read at.
struct Recorder {
  // The vector sits behind a shared_ptr so each table copy captured in a lambda records into the
  // same list as the Recorder.
  std::shared_ptr<std::vector<Int>> reads = std::make_shared<std::vector<Int>>();
  // The returned table logs every position k it is read at and yields k + offset.
  IntTable table(Int offset) const {
    return [reads = reads, offset](const Int& k) {
      reads->push_back(k);
      return k + offset;
    };
  }
};

TEST(ReaderOperations, AskYieldsThePositionAndLocalShiftsIt) {
  // askRep yields the position itself. localRep transforms the position before the inner table is
  // read, so shifted at k reads ask at k * 10, for example -3 gives -30.
  auto ask = askRep<Fn>();
  auto shifted = localRep([](Int k) { return k * 10; }, ask);
  for (Int k : {-3, 0, 7}) {
    EXPECT_EQ(index(ask, k), k);
    EXPECT_EQ(index(shifted, k), k * 10);
  }
}

TEST(ReaderOperations, PureHoldsItsValueEverywhereWithoutForcingIt) {
  // raise makes a Lazy that throws only when forced. pureRep must hand back that Lazy unevaluated
  // at position 3, and the exception appears only on force().
  auto failing = basis::Lazy<Int>::raise(std::runtime_error("demanded"));
  auto p = pureRep<Fn>(failing);
  basis::Lazy<Int> at3 = index(p, 3);
  EXPECT_FALSE(at3.isEvaluated());
  EXPECT_THROW(at3.force(), std::runtime_error);
  // For Complex, position true addresses the imaginary part. pure fills both parts, so "x" is read
  // there too.
  EXPECT_EQ(index(pureRep<basis::ComplexTag>(std::string("x")), true), "x");
}

// A deferred value held by a Cofree (and by Co over a Cofree) is handed back
// as it is: reading a position does not force it.
TEST(ReaderOperations, PureOfADeferredValueKeepsItDeferredInEveryShape) {
  using C = basis::CofreeOf<basis::IdentityTag>;
  const auto failing = basis::Lazy<Int>::raise(std::runtime_error("demanded"));
  // Cofree over Identity is addressed by paths of Unit steps: root is the empty path, and below
  // goes two steps down.
  const basis::Seq<basis::Unit> root, below{basis::Unit{}, basis::Unit{}};
  for (const auto& path : {root, below}) {
    basis::Lazy<Int> at = index(pureRep<C>(failing), path);
    EXPECT_FALSE(at.isEvaluated());
    EXPECT_THROW(at.force(), std::runtime_error);
    // Here only the throw on force is checked; whether the Lazy comes back unevaluated is checked
    // only for the plain Cofree.
    basis::Lazy<Int> viaCo = index(pureRep<CoOf<C>>(failing), path);
    EXPECT_THROW(viaCo.force(), std::runtime_error);
  }
}

TEST(ReaderOperations, BindReadsBothTablesOnlyOnTheDiagonal) {
  Recorder outer, inner;
  auto m = outer.table(100);
  // The continuation builds inner.table(v) from the outer value v. At 4 the outer table yields
  // 104, and the inner table read at the same 4 gives 4 + 104 = 108.
  auto bound = bindRep(m, [inner](Int v) { return inner.table(v); });
  EXPECT_TRUE(outer.reads->empty());  // building reads nothing
  EXPECT_EQ(index(bound, 4), 4 + 104);
  // Each table is read once and only at position 4, the diagonal, never at any other position.
  EXPECT_EQ(*outer.reads, std::vector<Int>{4});
  EXPECT_EQ(*inner.reads, std::vector<Int>{4});
}

TEST(ReaderOperations, BuildingCallsNoFunctionOfTheCaller) {
  // calls counts every invocation of a caller-supplied function, the table w included.
  int calls = 0;
  IntTable w = [&calls](const Int& k) {
    ++calls;
    return k;
  };
  auto counted = [&calls](Int x) {
    ++calls;
    return x;
  };
  auto a = fmapRep(counted, w);
  auto b = mzipWithRep([&calls](Int x, Int y) { return ++calls, x + y; }, w, w);
  auto c = extendRepBy(std::plus<Int>(), [&calls](const IntTable& t) { return ++calls, t(0); }, w);
  auto d = imapRep([&calls](Int k, Int x) { return ++calls, k * x; }, w);
  // Building a, b, c and d calls nothing. Reading a at 2 then calls w once and counted once,
  // taking calls to 2, while b, c and d stay unread.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(index(a, 2), 2);
  EXPECT_EQ(calls, 2);
  (void)b, (void)c, (void)d;
}

TEST(ReaderOperations, ApZipAndLiftCombinePositionByPosition) {
  IntTable xs = [](const Int& k) { return k + 1; };
  IntTable ys = [](const Int& k) { return k * 2; };
  // fs at position k yields the function x - k. apRep applies it to xs at the same k: (k + 1) - k
  // = 1 for every k.
  std::function<std::function<Int(Int)>(const Int&)> fs = [](const Int& k) {
    return std::function<Int(Int)>([k](Int x) { return x - k; });
  };
  auto add3 = [](Int a, Int b, Int c) { return a * 100 + b * 10 + c; };
  for (Int k : {0, 1, 5}) {
    EXPECT_EQ(index(apRep(fs, xs), k), 1);
    EXPECT_EQ(index(mzipRep(xs, ys), k), std::make_pair(k + 1, k * 2));
    EXPECT_EQ(index(liftR2(std::plus<Int>(), xs, ys), k), index(mzipWithRep(std::plus<Int>(), xs, ys), k));
    // liftR3 reads each table at k: (k + 1) * 100 + (2k) * 10 + (k + 1). At k = 5 that is 600 +
    // 100 + 6 = 706.
    EXPECT_EQ(index(liftR3(add3, xs, ys, xs), k), (k + 1) * 100 + k * 20 + k + 1);
  }
}

TEST(ReaderOperations, MfixTiesTheValueToItself) {
  // mfixRep hands h a Lazy of its own result. When h ignores it, the table is just k * k, so 6
  // gives 36.
  auto ignoring = mfixRep<Fn, Int>([](const basis::Lazy<Int>&) { return IntTable([](const Int& k) { return k * k; }); });
  EXPECT_EQ(index(ignoring, 6), 36);
  // The deferred value reaches the table h builds without being forced.
  auto lazyUse = mfixRep<Fn>([](const basis::Lazy<Int>& v) {
    return IntTable([v](const Int& k) { return v.isEvaluated() ? -1 : k + 1; });
  });
  // The Lazy is still unevaluated when the table reads it, so the table returns k + 1 = 10 instead
  // of -1.
  EXPECT_EQ(index(lazyUse, 9), 10);
  // This h forces the value it is defining while building the table, and reading the result must
  // raise NonTermination instead of looping.
  auto forcing = mfixRep<Fn, Int>([](const basis::Lazy<Int>& v) {
    Int x = v.force();
    return IntTable([x](const Int&) { return x; });
  });
  EXPECT_THROW(index(forcing, 1), basis::NonTermination);
}

TEST(ComonadOperations, DuplicateShiftsByTheOuterPositionFirst) {
  StrTable w = [](const std::string& s) { return "<" + s + ">"; };
  auto plus = [](const std::string& a, const std::string& b) { return a + "|" + b; };
  // duplicateRepBy nests tables and joins the outer and inner positions with plus. Reading at "a"
  // then "b" gives w("a|b") = "<a|b>".
  auto d = duplicateRepBy(plus, w);
  EXPECT_EQ(index(index(d, std::string("a")), std::string("b")), "<a|b>");
  // extractRepBy picks the inner table at "z", so reading q gives w("z|q").
  auto e = extractRepBy(std::string("z"), d);
  EXPECT_EQ(index(e, std::string("q")), "<z|q>");
  // At position "o", extend passes the table shifted by "o" to the function, which reads it at
  // "x": w("o|x") = "<o|x>".
  auto ext = extendRepBy(plus, [](const StrTable& t) { return t("x"); }, w);
  EXPECT_EQ(index(ext, std::string("o")), "<o|x>");
}

TEST(ComonadOperations, ExtractReadsAtMemptyAndExtendOfExtractIsIdentity) {
  StrTable w = [](const std::string& s) { return "[" + s + "]"; };
  // extractRep reads w at the empty string, giving "[]".
  EXPECT_EQ(extractRep(w), "[]");
  auto same = extendRep([](const StrTable& t) { return extractRep(t); }, w);
  auto sameByExtended = extendedRep([](const StrTable& t) { return extractRep(t); }, w);
  auto shifted = extractRep(duplicateRep(w));
  for (std::string k : {"", "ab", "xyz"}) {
    EXPECT_EQ(index(same, k), w(k));
    EXPECT_EQ(index(sameByExtended, k), w(k));
    EXPECT_EQ(index(shifted, k), w(k));
    // duplicatedRep joins the positions by string concatenation, so reading at k and then at "!"
    // equals w(k + "!").
    EXPECT_EQ(index(index(duplicatedRep(w), k), std::string("!")), w(k + "!"));
  }
}

TEST(DistributionOperations, DistributeAndCollectReadEveryTableAtOnePosition) {
  std::vector<IntTable> tables{[](const Int& k) { return k; }, [](const Int& k) { return -k; }};
  // distributeRep turns a vector of tables into one table of vectors, reading each table at the
  // same position: at 3 it gives {3, -3}.
  auto d = distributeRep(tables);
  EXPECT_EQ(index(d, 3), (std::vector<Int>{3, -3}));
  // collectRep first maps each n to the table k ↦ n * k and then distributes, so position 2 gives
  // {2, 4, 6}.
  auto c = collectRep([](Int n) { return IntTable([n](const Int& k) { return n * k; }); }, std::vector<Int>{1, 2, 3});
  EXPECT_EQ(index(c, 2), (std::vector<Int>{2, 4, 6}));
}

TEST(IndexedOperations, FoldAndTraverseFollowTheFunctorsOrder) {
  basis::Complex<std::string> z{"re", "im"};
  auto labelled = [](bool k, const std::string& s) { return std::string(k ? "I:" : "R:") + s + ";"; };
  // Complex visits false, the real part, before true, the imaginary part, so the labelled pieces
  // concatenate as "R:re;I:im;".
  EXPECT_EQ(ifoldMapRep(labelled, z), "R:re;I:im;");
  // Mapping each part to its string length inside optional succeeds with 2 for both "re" and "im".
  auto ok = itraverseRep([](bool, const std::string& s) { return std::optional<Int>(Int(s.size())); }, z);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, (basis::Complex<Int>{2, 2}));
  std::vector<bool> visited;
  // The function fails only at the imaginary part. The result is nullopt, and visited shows both
  // positions were reached in the order false, true.
  auto failing = itraverseRep(
      [&visited](bool k, const std::string&) {
        visited.push_back(k);
        return k ? std::nullopt : std::optional<Int>(1);
      },
      z);
  EXPECT_FALSE(failing.has_value());
  EXPECT_EQ(visited, (std::vector<bool>{false, true}));
}

TEST(Tabulated, TabulatesTheInputAndReadsTheOutput) {
  using In = basis::Complex<Int>;
  using Out = basis::Identity<IntTable>;
  // p reads the Complex as coefficients of a linear table: k ↦ realPart * k + imagPart.
  std::function<Out(const In&)> p = [](const In& z) {
    return Out{[z](const Int& k) { return z.realPart * k + z.imagPart; }};
  };
  // tabulated feeds the bool-indexed argument through Complex's tabulate and then reads the
  // Identity result. The function false ↦ 2, true ↦ 5 becomes Complex{2, 5}, and p then gives 2 *
  // 10 + 5 = 25 at 10.
  auto q = tabulated<basis::ComplexTag, Fn, basis::IdentityTag>(p);
  auto result = q([](const bool& b) { return b ? Int(5) : Int(2); });
  EXPECT_EQ(result.value(10), 25);
}

TEST(Tabulated, TakesALambdaForTheProfunctorValue) {
  using In = basis::Complex<Int>;
  auto p = [](In z) { return basis::Identity<IntTable>{[z](const Int& k) { return z.realPart * k - z.imagPart; }}; };
  // The same path with a lambda instead of std::function: 2 * 10 - 5 = 15.
  auto q = tabulated<basis::ComplexTag, Fn, basis::IdentityTag>(p);
  EXPECT_EQ(q([](const bool& b) { return b ? Int(5) : Int(2); }).value(10), 15);
}

}  // namespace rep_derived_test
}  // namespace
