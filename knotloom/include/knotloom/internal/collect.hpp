#pragma once
// Freeing without nesting: the heap cells of Fix, Mu and Nu values.
//
// A long structure (a Fix list of a million layers, a chain of wrapped Mu or
// Nu values) is a chain of counted cells, each owning the next. They are
// freed by basis's loop over counted objects (basis/ref.hpp): a cell whose
// count reaches zero while another free runs on the thread waits on the
// thread's list, so the destructors run one after another and the stack
// never holds more than one of them.

#include <utility>

#include <basis/ref.hpp>

namespace knotloom::internal {

// Base of every heap cell of the library, freed by basis::Ref through
// `delete` (the destructor is virtual).
class Collectable : public basis::RefCounted {
 public:
  Collectable() noexcept = default;
  Collectable(const Collectable&) = delete;
  Collectable& operator=(const Collectable&) = delete;
  virtual ~Collectable() = default;
};

// A value shared by the functions a walk hands out, which may outlive the
// call that made them (a lazy fmap or a lazy monad runs them later).
template <class T>
struct Shared final : Collectable {
  explicit Shared(T v) : value(std::move(v)) {}
  T value;
};

// `value` in a new counted cell. One allocation.
template <class T>
basis::Ref<Shared<T>> share(T value) {
  return basis::Ref<Shared<T>>(new Shared<T>(std::move(value)));
}

}  // namespace knotloom::internal
