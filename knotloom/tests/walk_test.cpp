// The strict fold's walk over layers of any width: children folded in the
// order fmap visits them, each layer once, whether fmap hands its function
// the children held in the layer, copies of them on its own stack, or values
// of another type than the seed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <basis/functor.hpp>
#include <knotloom/knotloom.hpp>

namespace {
namespace walk_test {

// A labelled node with any number of children.
template <class A>
struct RoseF {
  int label = 0;
  std::vector<A> kids;
};

// Rose layers whose fmap hands f each child as held (Copying false), or a
// copy of it that lives only for that call (Copying true).
template <bool Copying>
struct RoseOf {
  template <class A>
  using apply = RoseF<A>;
};

}  // namespace walk_test
}  // namespace

template <bool Copying>
struct basis::Functor<walk_test::RoseOf<Copying>> : basis::FunctorDefaults<walk_test::RoseOf<Copying>> {
  template <class Fn, class A>
  static walk_test::RoseF<basis::Mapped<Fn, A>> fmap(Fn f, const walk_test::RoseF<A>& l) {
    walk_test::RoseF<basis::Mapped<Fn, A>> out{l.label, {}};
    out.kids.reserve(l.kids.size());
    for (const A& kid : l.kids) {
      if constexpr (Copying) {
        const A copy = kid;
        out.kids.push_back(f(copy));
      } else {
        out.kids.push_back(f(kid));
      }
    }
    return out;
  }
};

namespace {
namespace walk_test {

// The shape of a tree as a seed: node i has the label i and the children
// width(i) nodes numbered after every node of the earlier siblings'
// subtrees. Widths cycle through 0, 1, 2, 5 and 3, so every layer width up to
// five occurs; `size` bounds the number of nodes.
struct Shape {
  std::int64_t first;
  std::int64_t size;
};
std::vector<Shape> childrenOf(const Shape& s) {
  static constexpr int kWidths[] = {2, 1, 5, 0, 3};
  std::vector<Shape> out;
  std::int64_t next = s.first + 1;
  const std::int64_t end = s.first + s.size;
  const int width = kWidths[s.first % 5];
  for (int i = 0; i < width && next < end; ++i) {
    // Each child takes an equal share of what is left.
    const std::int64_t share = (end - next + (width - i) - 1) / (width - i);
    out.push_back(Shape{next, share});
    next += share;
  }
  return out;
}

template <bool Copying>
RoseF<Shape> shapeLayer(Shape s) {
  return RoseF<Shape>{static_cast<int>(s.first), childrenOf(s)};
}

template <bool Copying>
knotloom::Fix<RoseOf<Copying>> buildTree(Shape s) {
  RoseF<knotloom::Fix<RoseOf<Copying>>> layer{static_cast<int>(s.first), {}};
  for (const Shape& c : childrenOf(s)) layer.kids.push_back(buildTree<Copying>(c));
  return knotloom::Fix<RoseOf<Copying>>(std::move(layer));
}

// The labels in post-order, as a plain recursion reads them.
template <bool Copying>
void postOrder(const knotloom::Fix<RoseOf<Copying>>& x, std::string& out) {
  for (const auto& kid : x.unFix().kids) postOrder(kid, out);
  out += std::to_string(x.unFix().label) + ' ';
}

// The algebra: the children's post-orders in order, then the label.
std::string postOrderAlg(const RoseF<std::string>& l) {
  std::string out;
  for (const std::string& kid : l.kids) out += kid;
  return out + std::to_string(l.label) + ' ';
}

template <bool Copying>
void expectPostOrder(std::int64_t size) {
  SCOPED_TRACE("copying " + std::to_string(Copying) + ", " + std::to_string(size) + " nodes");
  const auto tree = buildTree<Copying>(Shape{0, size});
  std::string expected;
  postOrder(tree, expected);
  EXPECT_EQ(knotloom::foldFix(postOrderAlg, tree), expected);
  EXPECT_EQ((knotloom::refold<std::string, RoseOf<Copying>>(postOrderAlg, &shapeLayer<Copying>, Shape{0, size})),
            expected);
}

TEST(StrictWalk, FoldsEveryWidthInFmapOrderWhetherFmapHandsHeldChildrenOrCopies) {
  for (const std::int64_t size : {1, 2, 7, 40, 3000}) {
    expectPostOrder<false>(size);
    expectPostOrder<true>(size);
  }
}

// A list as a rose of one child per layer, a hundred thousand deep: every
// child handed over as a copy is kept while its subtree folds.
TEST(StrictWalk, KeepsCopiedChildrenThroughADeepWalk) {
  constexpr std::int64_t kDepth = 100'000;
  const auto line = [](std::int64_t n) {
    return RoseF<std::int64_t>{static_cast<int>(n % 7), n == 0 ? std::vector<std::int64_t>{} : std::vector{n - 1}};
  };
  const auto sum = [](const RoseF<std::int64_t>& l) {
    std::int64_t s = l.label;
    for (std::int64_t k : l.kids) s += k;
    return s;
  };
  std::int64_t expected = 0;
  for (std::int64_t n = 0; n <= kDepth; ++n) expected += n % 7;
  EXPECT_EQ((knotloom::refold<std::int64_t, RoseOf<true>>(sum, line, kDepth)), expected);
  auto list = knotloom::Fix<RoseOf<true>>(RoseF<knotloom::Fix<RoseOf<true>>>{0, {}});
  for (std::int64_t n = 1; n <= kDepth; ++n) {
    list = knotloom::Fix<RoseOf<true>>(RoseF<knotloom::Fix<RoseOf<true>>>{static_cast<int>(n % 7), {list}});
  }
  EXPECT_EQ(knotloom::foldFix(sum, list), expected);
}

// A coalgebra whose seed is a std::int64_t and whose layers hold ints: each
// child is converted to a seed and kept by the walk.
TEST(StrictWalk, RefoldsChildrenOfAnotherTypeThanTheSeed) {
  const auto halves = [](std::int64_t n) {
    return RoseF<int>{static_cast<int>(n), n <= 1 ? std::vector<int>{} : std::vector<int>{static_cast<int>(n / 2), static_cast<int>(n - n / 2)}};
  };
  const auto leaves = [](const RoseF<std::int64_t>& l) {
    std::int64_t s = l.kids.empty() ? 1 : 0;
    for (std::int64_t k : l.kids) s += k;
    return s;
  };
  for (const std::int64_t n : {1, 2, 3, 1000, 65'537}) {
    EXPECT_EQ((knotloom::refold<std::int64_t, RoseOf<false>>(leaves, halves, n)), n);
    EXPECT_EQ((knotloom::refold<std::int64_t, RoseOf<true>>(leaves, halves, n)), n);
  }
}

}  // namespace walk_test
}  // namespace
