#pragma once
// Walking a map in trie order without recursion: the pairs as C++ ranges.
//
// Trie order is the order in which every whole-map walk meets the pairs: a
// branch's children in array order (ascending 5-bit fragment), each subtree
// completely before the next, and a bucket's pairs in array order. Ranges and
// iterators here walk it with an explicit stack of at most 13 branch levels
// (the deepest a trie of 64-bit hashes goes), so a map of any size is walked
// in constant stack space.
//
// - `for (const auto& [k, v] : m)` iterates a map's pairs `L<K, V>` in place
//   (v is the stored `basis::Lazy<V>`, not forced).
// - `toList(m)`, `keys(m)`, `elems(m)` are ranges produced on demand: each
//   step walks to the next pair only. A range or iterator holds its map, so
//   it stays valid after the map it came from is gone.

#include <basis/std_algorithm.hpp>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>
#include <basis/std_ranges.hpp>
#include <stdexcept>
#include <utility>

#include <basis/lazy.hpp>

#include "hashgrove/internal/node.hpp"

namespace hashgrove::internal {

namespace detail {

// The deepest chain of branches above a Leaf or Collision: shifts 0 to 60.
inline constexpr int kMaxBranchDepth = 13;

[[noreturn]] inline void throwTrieTooDeep() {
  throw std::logic_error("hashgrove: a trie deeper than 13 branch levels cannot be walked");
}

// One Leaf or Collision of a trie as a walk meets it: a pair held in a
// branch (a Leaf), or a Leaf or Collision node.
template <class K, class V>
struct LeafView {
  const HashMap<K, V>* node = nullptr;     // the node, or null for a pair
  const InlinePair<K, V>* pair = nullptr;  // the pair held in a branch

  Kind kind() const noexcept { return pair != nullptr ? Kind::Leaf : node->kind(); }
  Hash nodeHash() const noexcept { return pair != nullptr ? pair->hash : node->nodeHash(); }
  const L<K, V>& leaf() const noexcept { return pair != nullptr ? pair->pair : node->leaf(); }
  std::int64_t bucketSize() const noexcept { return node->bucketSize(); }
  const L<K, V>* bucket() const noexcept { return node->bucket(); }
};

// The branches a walk is inside, with the children of each not visited yet:
// at most 13. The frames point into the branch blocks, never at a handle, so
// a copy of a walk is valid as long as the trie. The 13th branch level is the
// last a 64-bit hash reaches: entering a branch there, a walk refuses it when
// a child is a branch, so that no walk goes deeper (whether it takes a branch
// of pairs as a frame of its own or as one run of pairs).
template <class K, class V>
class BranchStack {
 public:
  using Map = HashMap<K, V>;
  using Block = BranchBlock<K, V>;
  using Pair = InlinePair<K, V>;

  BranchStack() noexcept = default;
  // A copy takes the frames in use; `top_` points into the stack itself.
  BranchStack(const BranchStack& o) noexcept : top_(std::copy(o.stack_, o.topFrame(), stack_)) {}
  BranchStack& operator=(const BranchStack& o) noexcept {
    if (this != &o) top_ = std::copy(o.stack_, o.topFrame(), stack_);
    return *this;
  }
  ~BranchStack() = default;

  // Enters a branch: its children come next. Throws std::logic_error for a
  // trie deeper than a hash allows.
  void push(const Map& branch) {
    const Block* b = blockOf(branch.node());
    if (b->isLoose()) {
      pushLoose(b);
    } else {
      pushFitting(b);
    }
  }

  // The next Leaf or Collision in trie order (children of a branch in order,
  // each subtree before the next child), or false when the walk is over.
  bool next(LeafView<K, V>& out) {
    while (top_ != stack_) {
      Frame& f = top_[-1];
      const std::uint64_t nodes = f.nodes;
      if ((nodes & 1u) == 0) {
        f.nodes = nodes >> 1;
        out = LeafView<K, V>{nullptr, f.pair++};
        return true;
      }
      if (nodes == 1) {
        leave(f);
        continue;
      }
      f.nodes = nodes >> 1;
      const Map& n = *f.sub++;
      switch (n.kind()) {
        case Kind::Leaf:
        case Kind::Collision:
          out = LeafView<K, V>{&n, nullptr};
          return true;
        case Kind::BitmapIndexed:
        case Kind::Full:
          push(n);
          break;
        case Kind::Empty:
          break;  // never a child in a valid trie; nothing to visit
      }
    }
    return false;
  }

  // The next run of pairs stored one after another, in trie order: the pairs
  // `L` from `first` up to `last`, `stride` bytes apart, never none. A run is
  // the neighbouring pairs held in a branch up to its next node, a branch of
  // pairs only (taken whole, without a frame), a bucket, or a Leaf node.
  // False when the walk is over.
  bool nextRun(const std::byte*& first, const std::byte*& last, std::size_t& stride) {
    while (top_ != stack_) {
      Frame& f = top_[-1];
      const std::uint64_t nodes = f.nodes;
      if ((nodes & 1u) == 0) {
        // The stop bit keeps `nodes` from being 0.
        const auto n = static_cast<unsigned>(__builtin_ctzll(nodes));
        f.nodes = nodes >> n;
        first = pairBytes(f.pair);
        last = first + static_cast<std::size_t>(n) * sizeof(Pair);
        f.pair += n;
        stride = sizeof(Pair);
        return true;
      }
      if (nodes == 1) {
        leave(f);
        continue;
      }
      f.nodes = nodes >> 1;
      const Map& n = *f.sub++;
      const std::uint8_t tag = n.node()->tag();
      if ((tag & 1u) != 0) {  // a branch laid out by its masks
        const Block* b = blockOf(n.node());
        if (b->nodeMap() == 0) {
          if (b->fitBitmap() == 0) continue;  // no child at all
          // No handles: the pairs start right after the header.
          first = pairBytes(b->pairsAfter(0));
          last = first + static_cast<std::size_t>(std::popcount(b->fitBitmap())) * sizeof(Pair);
          stride = sizeof(Pair);
          return true;
        }
        pushFitting(b);
        continue;
      }
      switch (kindOfTag(tag)) {
        case Kind::Leaf:
        case Kind::Collision:
          if (leafRun(n, first, last, stride)) return true;
          break;
        case Kind::BitmapIndexed:
        case Kind::Full:
          pushLoose(blockOf(n.node()));
          break;
        case Kind::Empty:
          break;  // never a child in a valid trie; nothing to visit
      }
    }
    return false;
  }

  // The pairs of the Leaf or bucket n as a run (see nextRun); false for an
  // empty bucket, which has none.
  static bool leafRun(const Map& n, const std::byte*& first, const std::byte*& last, std::size_t& stride) noexcept {
    std::size_t count = 1;
    if (n.kind() == Kind::Leaf) {
      first = reinterpret_cast<const std::byte*>(&n.leaf());
    } else {
      count = static_cast<std::size_t>(n.bucketSize());
      if (count == 0) return false;
      first = reinterpret_cast<const std::byte*>(n.bucket());
    }
    stride = sizeof(L<K, V>);
    last = first + count * stride;
    return true;
  }

 private:
  // A branch's children not visited yet. A loose branch may have more
  // children than `nodes` has bits: the rest come in later windows.
  struct Frame {
    std::uint64_t nodes;  // bit i: the i-th child from here on is a node; a stop bit above the last
    const Map* sub;       // the next child node
    const Pair* pair;     // the next pair
    std::size_t more;     // the children of a loose branch past those in `nodes`
  };
  static constexpr std::size_t kWindow = 62;  // children a loose branch's window holds

  const Frame* topFrame() const noexcept { return top_; }

  static const Block* blockOf(const array::BlockHeader* node) noexcept {
    // The caller has tested the tag: hide from the optimiser that a handle
    // may point at the static empty node, which is never read here.
    __asm__("" : "+r"(node));
    return static_cast<const Block*>(node);
  }
  static const std::byte* pairBytes(const Pair* p) noexcept { return reinterpret_cast<const std::byte*>(&p->pair); }

  // A branch that fits its bitmap: at most 32 children, the nodes those of
  // nodeMap. The frame takes their positions (the ranks of their bits in
  // the bitmap), found from whichever of the nodes and the pairs are fewer.
  void pushFitting(const Block* b) {
    if (top_ - stack_ >= kMaxBranchDepth - 1) checkDepth(b);
    const std::uint32_t w = b->fitBitmap();
    const std::uint32_t nodes = b->nodeMap();
    const int n = std::popcount(w);
    const std::uint64_t stop = std::uint64_t{1} << n;
    auto positions = [w](std::uint32_t bits) {
      std::uint64_t at = 0;
      for (; bits != 0; bits &= bits - 1) at |= std::uint64_t{1} << std::popcount(w & ((bits & (0u - bits)) - 1));
      return at;
    };
    const std::uint64_t at = 2 * std::popcount(nodes) <= n ? positions(nodes) : (stop - 1) & ~positions(w & ~nodes);
    *top_++ = Frame{at | stop, b->subs(), b->pairs(), 0};
  }
  // A loose branch: every child a node.
  void pushLoose(const Block* b) {
    if (top_ - stack_ >= kMaxBranchDepth - 1) checkDepth(b);
    *top_++ = Frame{1, b->subs(), nullptr, b->looseCount()};
    leave(top_[-1]);
  }
  // A frame whose window is done: the next window of a loose branch, or the
  // frame goes.
  void leave(Frame& f) noexcept {
    if (f.more == 0) {
      --top_;
      return;
    }
    const std::size_t n = f.more < kWindow ? f.more : kWindow;
    f.nodes = (std::uint64_t{2} << n) - 1;
    f.more -= n;
  }
  // Entering the 13th branch level (or a 14th, which the check here keeps
  // out): no child may be a branch.
  [[gnu::cold]] [[gnu::noinline]] void checkDepth(const Block* b) const {
    if (top_ - stack_ >= kMaxBranchDepth) throwTrieTooDeep();
    const Map* subs = b->subs();
    for (std::size_t i = 0, e = b->subCount(); i < e; ++i) {
      const Kind k = subs[i].kind();
      if (k == Kind::BitmapIndexed || k == Kind::Full) throwTrieTooDeep();
    }
  }

  Frame stack_[kMaxBranchDepth];
  Frame* top_ = stack_;
};

// The Leaf and Collision nodes of a trie in trie order, one at a time. It
// points into the trie: the caller keeps the root alive while it walks.
template <class K, class V>
class LeafWalker {
 public:
  using Map = HashMap<K, V>;

  LeafWalker() noexcept = default;
  explicit LeafWalker(const Map& root) {
    switch (root.kind()) {
      case Kind::Empty:
        break;
      case Kind::Leaf:
      case Kind::Collision:
        pending_ = &root;
        break;
      default:
        stack_.push(root);
    }
  }

  // The next Leaf or Collision, or null after the last one. The view lives
  // in the walker until the next call.
  const LeafView<K, V>* next() {
    if (pending_ != nullptr) {
      view_ = LeafView<K, V>{std::exchange(pending_, nullptr), nullptr};
      return &view_;
    }
    return stack_.next(view_) ? &view_ : nullptr;
  }

 private:
  BranchStack<K, V> stack_;
  LeafView<K, V> view_;
  const Map* pending_ = nullptr;
};

// The pairs of a trie in trie order. It holds the root, so a copy is valid on
// its own; every pointer it keeps points into the nodes, never into itself.
// It steps through a run of pairs stored one after another (a bucket, or
// neighbouring pairs held in a branch) by a fixed stride.
template <class K, class V>
class PairCursor {
 public:
  using Map = HashMap<K, V>;
  using Pair = L<K, V>;

  PairCursor() noexcept = default;  // past the end
  explicit PairCursor(Map root) : root_(std::move(root)) {
    switch (root_.kind()) {
      case Kind::Empty:
        return;
      case Kind::Leaf:  // points into the root node, which is on the heap
      case Kind::Collision:
        if (!BranchStack<K, V>::leafRun(root_, cur_, end_, stride_)) cur_ = nullptr;
        return;
      default:
        stack_.push(root_);
        seek();
    }
  }

  const Pair* pair() const noexcept { return reinterpret_cast<const Pair*>(cur_); }
  bool atEnd() const noexcept { return cur_ == nullptr; }

  void advance() {
    cur_ += stride_;
    if (cur_ != end_) return;
    seek();
  }

 private:
  // Moves to the first pair of the next run, or past the end.
  void seek() {
    if (!stack_.nextRun(cur_, end_, stride_)) cur_ = nullptr;
  }

  Map root_;
  const std::byte* cur_ = nullptr;
  const std::byte* end_ = nullptr;
  std::size_t stride_ = 0;
  BranchStack<K, V> stack_;
};

// What an iterator hands out for each pair.
template <class K, class V>
struct AsStoredPair {  // the stored pair itself
  using reference = const L<K, V>&;
  using value_type = L<K, V>;
  static reference get(const L<K, V>& p) noexcept { return p; }
};
template <class K, class V>
struct AsStdPair {  // a (key, value) pair, the value as stored
  using reference = std::pair<K, basis::Lazy<V>>;
  using value_type = std::pair<K, basis::Lazy<V>>;
  static reference get(const L<K, V>& p) { return reference(p.key, p.value); }
};
template <class K, class V>
struct AsKey {
  using reference = const K&;
  using value_type = K;
  static reference get(const L<K, V>& p) noexcept { return p.key; }
};
template <class K, class V>
struct AsValue {  // the value as stored, not forced
  using reference = const basis::Lazy<V>&;
  using value_type = basis::Lazy<V>;
  static reference get(const L<K, V>& p) noexcept { return p.value; }
};

}  // namespace detail

// An iterator over the pairs of a map in trie order; `Proj` picks what it
// hands out. Advancing costs O(1) amortised; copying costs one reference
// count and the walk's stack (about 250 bytes).
template <class K, class V, class Proj>
class TrieIterator {
 public:
  using value_type = typename Proj::value_type;
  using reference = typename Proj::reference;
  using difference_type = std::ptrdiff_t;
  using iterator_concept = std::forward_iterator_tag;
  using iterator_category = std::conditional_t<std::is_reference_v<reference>,
                                               std::forward_iterator_tag, std::input_iterator_tag>;
  using pointer = void;

  TrieIterator() noexcept = default;  // the end
  explicit TrieIterator(const HashMap<K, V>& m) : cursor_(m) {}

  reference operator*() const { return Proj::get(*cursor_.pair()); }
  const L<K, V>* operator->() const noexcept
    requires std::is_same_v<Proj, detail::AsStoredPair<K, V>>
  {
    return cursor_.pair();
  }
  TrieIterator& operator++() {
    cursor_.advance();
    return *this;
  }
  TrieIterator operator++(int) {
    TrieIterator old = *this;
    cursor_.advance();
    return old;
  }
  friend bool operator==(const TrieIterator& a, const TrieIterator& b) noexcept {
    return a.cursor_.pair() == b.cursor_.pair();
  }
  friend bool operator==(const TrieIterator& a, std::default_sentinel_t) noexcept {
    return a.cursor_.atEnd();
  }

 private:
  detail::PairCursor<K, V> cursor_;
};

// The pairs of a map in trie order, produced on demand. Holds the map.
// A view (std::ranges::view_base); the members std::ranges::view_interface
// would add are written out, as clang before 16 cannot instantiate
// view_interface with libstdc++ 12.
template <class K, class V, class Proj>
class TrieRange : public std::ranges::view_base {
 public:
  using iterator = TrieIterator<K, V, Proj>;

  TrieRange() = default;
  explicit TrieRange(HashMap<K, V> m) : map_(std::move(m)) {}

  iterator begin() const { return iterator(map_); }
  iterator end() const noexcept { return iterator(); }
  bool empty() const noexcept { return map_.kind() == Kind::Empty; }
  explicit operator bool() const noexcept { return !empty(); }
  // The first element; the range must not be empty.
  decltype(auto) front() const { return *begin(); }

 private:
  HashMap<K, V> map_;
};

template <class K, class V>
using PairIterator = TrieIterator<K, V, detail::AsStoredPair<K, V>>;

// `toList`: the (key, value) pairs in trie order, produced on demand; values
// as stored. O(1) to make, O(1) amortised per step.
template <class K, class V>
TrieRange<K, V, detail::AsStdPair<K, V>> toList(const HashMap<K, V>& m) {
  return TrieRange<K, V, detail::AsStdPair<K, V>>(m);
}
// `keys`: the keys in trie order, produced on demand.
template <class K, class V>
TrieRange<K, V, detail::AsKey<K, V>> keys(const HashMap<K, V>& m) {
  return TrieRange<K, V, detail::AsKey<K, V>>(m);
}
// `elems`: the values in trie order as stored (not forced), produced on demand.
template <class K, class V>
TrieRange<K, V, detail::AsValue<K, V>> elems(const HashMap<K, V>& m) {
  return TrieRange<K, V, detail::AsValue<K, V>>(m);
}

// Range-for over a map: its stored pairs in trie order.
template <class K, class V>
PairIterator<K, V> HashMap<K, V>::begin() const {
  return PairIterator<K, V>(*this);
}
template <class K, class V>
PairIterator<K, V> HashMap<K, V>::end() const noexcept {
  return PairIterator<K, V>();
}

}  // namespace hashgrove::internal

template <class K, class V, class Proj>
inline constexpr bool std::ranges::enable_borrowed_range<hashgrove::internal::TrieRange<K, V, Proj>> =
    true;
