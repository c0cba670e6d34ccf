// basis::show of a Fix whose layer functor has a Functor but no text form:
// the first error names basis::Show1 for the functor tag.
// expect: error: .*showing a Fix<F> needs .* specialise basis::Show1<F>
#include <knotloom/knotloom.hpp>
#include <string>
#include <vector>
template <class A>
struct ExprF {
  int literal = 0;
  std::vector<A> args;
};
struct ExprTag {
  template <class A>
  using apply = ExprF<A>;
};
template <>
struct basis::Functor<ExprTag> : basis::FunctorDefaults<ExprTag> {
  template <class Fn, class A>
  static ExprF<basis::Mapped<Fn, A>> fmap(Fn f, const ExprF<A>& e) {
    ExprF<basis::Mapped<Fn, A>> out{e.literal, {}};
    for (const auto& a : e.args) out.args.push_back(f(a));
    return out;
  }
};
int main() {
  knotloom::Fix<ExprTag> e = knotloom::wrapFix<ExprTag>(ExprF<knotloom::Fix<ExprTag>>{1, {}});
  std::string s = basis::show(e);
  return static_cast<int>(s.size());
}
