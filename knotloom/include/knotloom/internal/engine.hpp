#pragma once
// The two walks under every fold, unfold and refold.
//
// refoldStrict: the algebra receives its children folded. The walk keeps its
// own stack on the heap, 8 bytes per level for a Fix list (a frame is the
// layer's address; a refold's frame is the coalgebra's layer itself), so
// its depth is bounded by memory, not by the C++ stack.
// It reads a layer's children with the layer's fmap, twice: once to collect
// the children, once to put their results in their places. An eager fmap
// (basis's optional, vector and pair layers, the usual hand-written ones)
// applies its function during the call, once per child, in the same order
// each time, and is walked that way. A waiting child is the address of the
// child in its parent's layer, which outlives it (a Fix's cell, or the
// frame's own copy of a coalgebra's layer): no count is touched per layer. A
// child that fmap hands over as a temporary (found on the stack below the
// walk's frame) or as another type than the seed is copied and kept until
// its parent is folded. A lazy fmap (basis::List, functions from E) keeps
// the function for later: such a child is folded when the algebra reads it,
// by a walk of its own (a few C++ frames per level of such children, run
// where the stack has room, since the read forces a basis::Lazy). A child
// read after its fold has returned throws std::logic_error (the walk's state
// is gone by then; fold such layers with an algebra over deferred children
// to keep them).
//
// refoldLazy: the algebra receives its children deferred (basis::Lazy), each
// folded only when the algebra forces it, at any time. Forcing nests: a
// chain of forced children uses a few C++ stack frames per layer, on a fresh
// heap stack segment whenever the stack runs low (basis::Lazy's force).
//
// Every function these walks hand to a layer's fmap holds what it uses by
// value or by counted reference, or checks that its walk is still running
// before it touches the walk's state: a lazy fmap may call it long after the
// walk returned.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include <basis/functor.hpp>
#include <basis/lazy.hpp>
#include <basis/ref.hpp>
#include <basis/sanitizer.hpp>
#include <basis/types.hpp>

#ifdef BASIS_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include "knotloom/fixpoints.hpp"
#include "knotloom/internal/collect.hpp"
#include "knotloom/internal/stack.hpp"
#include "knotloom/internal/traits.hpp"

namespace knotloom::internal {

// The layers of a Fix: a reference into the Fix's own cell, which lives as
// long as the walk holds the Fix.
template <class F>
struct FixLayers {
  const typename Fix<F>::Layer& operator()(const Fix<F>& x) const { return x.unFix(); }
};

// The layers a coalgebra makes, held by value (forced when it returns a Lazy).
template <class Coalg, class Layer>
struct CoalgebraLayers {
  Coalg coalg;
  template <class S>
  Layer operator()(const S& seed) {
    if constexpr (isLazy<decltype(coalg(seed))>) {
      return coalg(seed).force();
    } else {
      return coalg(seed);
    }
  }
};

[[noreturn]] void throwUnwalkableLayer();
[[noreturn]] void throwChildReadLate();

// The strict walks running on this thread, innermost first (an algebra may
// run a fold of its own). A mapping function that a lazy fmap kept checks
// that its walk is still among them before it touches the walk's state.
struct OpenWalk {
  std::uint64_t id;
  OpenWalk* outer;
  // True while the walk's second fmap of a layer runs: a child's result is
  // then the next one waiting.
  bool mapping;
};
extern constinit thread_local OpenWalk* openWalks __attribute__((tls_model("initial-exec")));
// A number no other walk of the process has.
std::uint64_t newWalkId() noexcept;

// Registers a walk as running for as long as it lives.
class WalkScope {
 public:
  WalkScope() noexcept : node_{newWalkId(), openWalks, false} { openWalks = &node_; }
  ~WalkScope() { openWalks = node_.outer; }
  WalkScope(const WalkScope&) = delete;
  WalkScope& operator=(const WalkScope&) = delete;
  OpenWalk& node() noexcept { return node_; }

 private:
  OpenWalk node_;
};

// True when the walk whose node is `walk`, with number `id`, is running on
// this thread.
inline bool walkIsOpen(const OpenWalk* walk, std::uint64_t id) noexcept {
  for (const OpenWalk* w = openWalks; w != nullptr; w = w->outer) {
    if (w == walk && w->id == id) return true;
  }
  return false;
}

// True when the address lies in the C++ stack just below `top` (the walk's
// frame): where the temporaries of an fmap called from the walk are (under
// AddressSanitizer they may be in its heap copy of a frame instead).
inline bool onStackBelow(const void* p, const void* top) noexcept {
  // 1 MiB: more than the stack that an fmap takes between the walk and its
  // function. A layer's own child is never on the stack, so the window errs
  // only towards copying.
  constexpr std::uintptr_t kWindow = std::uintptr_t{1} << 20;
#ifdef BASIS_ASAN
  if (void* fake = __asan_get_current_fake_stack();
      fake != nullptr && __asan_addr_is_in_fake_stack(fake, const_cast<void*>(p), nullptr, nullptr) != nullptr) {
    return true;
  }
#endif
  return reinterpret_cast<std::uintptr_t>(top) - reinterpret_cast<std::uintptr_t>(p) - 1 < kWindow;
}

template <class F, class R, class S, class Alg, class Layers>
R refoldStrict(Alg& alg, Layers& layers, const S& root);

// The walk of refoldStrict (below). It goes down from a layer to its first
// child until a layer has none, then up, folding each layer whose children
// are all folded, until a layer has a child still to enter. A frame is the
// layer alone. A layer's children after the first wait on `kids` until
// entered, the next one last, and the results of all but its last child on
// `results`, each marked with the depth of the layer they belong to (the
// frames above it have taken theirs away again); the last child's result is
// at hand. So a list's walk keeps nothing but its frames.
template <class F, class R, class S, class Alg, class Layers>
class StrictWalk {
  using Got = decltype(std::declval<Layers&>()(std::declval<const S&>()));
  static constexpr bool byReference = std::is_lvalue_reference_v<Got>;
  using Layer = std::remove_cvref_t<Got>;

  struct Frame {
    Frame(Layers& ls, const S& seed) : layer(take(ls, seed)) {}
    static auto take(Layers& ls, const S& seed) {
      if constexpr (byReference) {
        return &ls(seed);
      } else {
        return ls(seed);
      }
    }
    const Layer& get() const noexcept {
      if constexpr (byReference) {
        return *layer;
      } else {
        return layer;
      }
    }
    std::conditional_t<byReference, const Layer*, Layer> layer;
  };
  // A child waiting to be entered, of the layer at `depth`.
  struct Waiting {
    const S* seed;
    std::size_t depth;
  };
  // A child's result, of the layer at `depth`.
  struct Done {
    R value;
    std::size_t depth;
  };
  // A child that fmap handed over as a temporary or as another type than
  // the seed, kept until its parent (the layer at `depth`) is folded.
  struct Copy {
    template <class C>
    Copy(const C& child, std::size_t d) : seed(child), depth(d) {}
    S seed;
    std::size_t depth;
  };

 public:
  StrictWalk(Alg& alg, Layers& layers, const void* top) noexcept : alg_(alg), layers_(layers), top_(top) {}

  R run(const S& root) {
    // The number of frames below the top one.
    std::size_t depth = 0;
    const S* seed = &root;
    for (;;) {
      Frame* top;
      for (;;) {
        top = &frames_.emplace_back(layers_, *seed);
        seed = collect(*top, depth);
        if (seed == nullptr) break;
        ++depth;
      }
      std::optional<R> folding;
      folding.emplace(fold(*top, depth, nullptr));
      for (;;) {
        frames_.pop_back();
        if (copied_ != 0) [[unlikely]] dropCopies(depth);
        if (depth == 0) return std::move(*folding);
        --depth;
        if (!kids_.empty() && kids_.back().depth == depth) break;
        folding.emplace(fold(frames_.back(), depth, &*folding));
      }
      results_.emplace_back(Done{std::move(*folding), depth});
      seed = kids_.back().seed;
      kids_.pop_back();
      ++depth;
    }
  }

 private:
  // A child's result, asked for by the second fmap of a layer: the next one
  // waiting, or, for a lazy fmap read by alg later on, the child folded now
  // by a walk of its own. Asked for after the walk has returned, it throws
  // (the walk's state is gone).
  template <class C>
  [[gnu::always_inline]] static R result(StrictWalk* self, const OpenWalk* node, std::uint64_t id,
                                         const C& child) {
    const OpenWalk* w = openWalks;
    if (!(w == node && w->id == id) && !walkIsOpen(node, id)) [[unlikely]] throwChildReadLate();
    if (!node->mapping) [[unlikely]] {
      const S seed(child);
      return refoldStrict<F, R>(self->alg_, self->layers_, seed);
    }
    const std::size_t slot = self->slot_++;
    if (slot < self->end_) return std::move(self->results_[slot].value);
    if (slot != self->end_ || self->last_ == nullptr) [[unlikely]] throwUnwalkableLayer();
    return std::move(*self->last_);
  }

  // Pushes the children of the top frame (at `depth`) after the first on
  // `kids`, the second one last; returns the first, or null when there is
  // none.
  [[gnu::always_inline]] const S* collect(const Frame& frame, std::size_t depth) {
    std::size_t count = 0;
    const S* first = nullptr;
    // A lazy fmap's result, and the function it keeps, is dropped at once.
    (void)basis::Functor<F>::fmap(
        [this, depth, &count, &first](const auto& child) {
          const S* at;
          if constexpr (std::is_same_v<std::remove_cvref_t<decltype(child)>, S>) {
            if (!onStackBelow(&child, top_)) [[likely]] {
              at = &child;
            } else {
              at = copy(child, depth);
            }
          } else {
            at = copy(child, depth);
          }
          if (count++ == 0) {
            first = at;
          } else {
            kids_.emplace_back(Waiting{at, depth});
          }
          return basis::Unit{};
        },
        frame.get());
    if (count > 2) [[unlikely]] reverseKids(count - 1);
    return first;
  }

  template <class C>
  const S* copy(const C& child, std::size_t depth) {
    const S* at = &copies_.emplace_back(child, depth).seed;
    ++copied_;
    return at;
  }

  // The layer at `depth` folded: its children's results are the ones on
  // top of `results` marked with its depth, then the one at `last`, unless
  // the layer has no child.
  [[gnu::always_inline]] R fold(const Frame& frame, std::size_t depth, R* last) {
    OpenWalk& node = scope_.node();
    const std::uint64_t id = node.id;
    // A layer with one child (a list's) takes nothing from `results`.
    std::size_t base = 0;
    end_ = 0;
    if (last != nullptr && !results_.empty() && results_.back().depth == depth) [[unlikely]] {
      end_ = results_.size();
      base = end_ - 1;
      while (base > 0 && results_[base - 1].depth == depth) --base;
    }
    slot_ = base;
    last_ = last;
    node.mapping = true;
    auto folded = basis::Functor<F>::fmap(
        [self = this, at = &node, id](const auto& child) -> R { return result(self, at, id, child); },
        frame.get());
    node.mapping = false;
    if (slot_ != end_ + (last != nullptr ? 1 : 0)) [[unlikely]] throwUnwalkableLayer();
    if (end_ != base) results_.truncate(base);
    return alg_(std::move(folded));
  }

  // Puts the last `count` waiting children in reverse order.
  [[gnu::noinline]] void reverseKids(std::size_t count) {
    for (std::size_t i = kids_.size() - count, j = kids_.size(); i + 1 < j; ++i, --j) {
      std::swap(kids_[i], kids_[j - 1]);
    }
  }

  // Drops the copied children of the layer at `depth`, just folded.
  void dropCopies(std::size_t depth) noexcept {
    while (copied_ != 0 && copies_.back().depth == depth) {
      copies_.pop_back();
      --copied_;
    }
  }

  Alg& alg_;
  Layers& layers_;
  // The top of the walk's C++ frame: temporaries of an fmap lie below it.
  const void* top_;
  ChunkedStack<Frame> frames_;
  ChunkedStack<Waiting> kids_;
  ChunkedStack<Copy> copies_;
  std::size_t copied_ = 0;
  ChunkedStack<Done> results_;
  // While a layer is folded: the next child's result is results_[slot_]
  // below end_, then *last_.
  std::size_t slot_ = 0;
  std::size_t end_ = 0;
  R* last_ = nullptr;
  WalkScope scope_;
};

// Folds with `alg` the structure that `layers` unfolds from `root`, children
// before parents, in the order F's fmap visits them. O(layers) time, memory
// for the deepest path and the children waiting beside it; constant C++
// stack for eager mappings. Throws what layers, fmap or alg throw, and
// std::logic_error for a child read after the fold returned.
//
// Per layer: one call of layers, two of fmap, one of alg, and no count
// touched: a waiting child is a pointer to the child in its parent's layer
// (which the walk holds: a Fix's cell, or the frame's own copy of a
// coalgebra's layer), copied only when fmap hands it over as a temporary or
// as another type than the seed.
template <class F, class R, class S, class Alg, class Layers>
[[gnu::noinline]] R refoldStrict(Alg& alg, Layers& layers, const S& root) {
  StrictWalk<F, R, S, Alg, Layers> walk(alg, layers, __builtin_frame_address(0));
  return walk.run(root);
}

// The state shared by every deferred child of one lazy refold: the algebra
// and the source of layers, created once per call.
template <class F, class R, class S, class Alg, class Layers>
struct LazyRefold final : Collectable {
  LazyRefold(Alg a, Layers l) : alg(std::move(a)), layers(std::move(l)) {}
  Alg alg;
  Layers layers;

  static R run(const basis::Ref<LazyRefold>& self, const S& seed) {
    decltype(auto) layer = self->layers(seed);
    return self->alg(basis::Functor<F>::fmap(
        [self](const auto& child) {
          return basis::Lazy<R>::defer([self, c = S(child)] { return run(self, c); });
        },
        layer));
  }
};

// Folds with an algebra over deferred children: alg runs on the root layer
// now; a child is folded when alg (or whoever holds the child) forces it.
template <class F, class R, class S, class Alg, class Layers>
R refoldLazy(Alg alg, Layers layers, const S& root) {
  using State = LazyRefold<F, R, S, Alg, Layers>;
  basis::Ref<State> state(new State(std::move(alg), std::move(layers)));
  return State::run(state, root);
}

// The Fix that `coalg` unfolds from a seed: each layer computed when first
// read, its children unfolded (deferred) when it is.
template <class F, class S, class Coalg>
struct LazyUnfold final : Collectable {
  explicit LazyUnfold(Coalg c) : coalg(std::move(c)) {}
  Coalg coalg;

  static Fix<F> run(const basis::Ref<LazyUnfold>& self, basis::Lazy<S> seed) {
    using Layer = typename Fix<F>::Layer;
    return Fix<F>(basis::Lazy<Layer>::defer([self, seed = std::move(seed)]() -> Layer {
      return basis::Functor<F>::fmap(
          [self](const auto& child) { return run(self, basis::Lazy<S>(S(child))); },
          unlazy(self->coalg(seed.force())));
    }));
  }
};

template <class F, class S, class Coalg>
Fix<F> unfoldLazy(Coalg coalg, basis::Lazy<S> seed) {
  using State = LazyUnfold<F, S, Coalg>;
  return State::run(basis::Ref<State>(new State(std::move(coalg))), std::move(seed));
}

// A seed given as a value or as a basis::Lazy, as a Lazy of the seed type.
template <class S, class X>
basis::Lazy<S> seedOf(X x) {
  if constexpr (isLazy<X>) {
    if constexpr (std::is_same_v<X, basis::Lazy<S>>) {
      return x;
    } else {
      return basis::Lazy<S>::defer([x] { return S(x.force()); });
    }
  } else {
    return basis::Lazy<S>(S(std::move(x)));
  }
}

}  // namespace knotloom::internal
