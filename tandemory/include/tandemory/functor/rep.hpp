#pragma once
// Representable functors: functors whose values are complete tables over a
// fixed type of positions (Rep<F>), so that an F A carries the same
// information as a function from Rep<F> to A.
//
//   Representable<F>    the interface: Rep, tabulate(h), index(w, k)
//   tabulate<F>(h)      the F whose value at k is h(k)
//   index(w, k)         the value w holds at k; index(w) awaits the position
//   gtabulate, gindex   the defaults over a basis::Generic1 form (GTabulate,
//                       GIndex over the generic blocks; GenericRepresentable)
//   WrappedRep, unwrapRep
//   the derived operations ("read w at k" is index(w, k)); each builds its
//   F with F's tabulate, at what that costs, and throws only what the
//   caller's functions throw where F calls them:
//     fmapRep(h, w)          the F whose value at k is h(read w at k)
//     pureRep<F>(a)          a at every position
//     bindRep(m, h)          at k: read (h(read m at k)) at k (the diagonal)
//     mfixRep<F>(h)          at k: the v with v = read h(v) at k; h gets v
//                            deferred (forcing it early throws
//                            basis::NonTermination)
//     mzipWithRep(h, as, bs), liftR2: at k, h(read as at k, read bs at k);
//     mzipRep(as, bs)        the pair; liftR3(h, as, bs, cs) with three
//     askRep<F>()            at k, k
//     localRep(h, m)         at k, read m at h(k)
//     apRep(fs, xs)          at k, (read fs at k)(read xs at k)
//     distributeRep(wf), collectRep(g, wa): at k, the W of the readings at k
//     duplicateRepBy(plus, w), duplicatedRep(w) (Semigroup <>),
//     duplicateRep(w) (Monoid): at a, the F whose value at b is read w at
//                            plus(a, b)
//     extendRepBy(plus, h, w), extendedRep(h, w), extendRep(h, w): at a,
//                            h of that F
//     extractRepBy(z, w), extractRep(w): read w at z, at mempty
//     imapRep(h, w)          at k, h(k, read w at k); ifoldMapRep(h, w): its
//                            values combined by their Monoid in fold order;
//                            itraverseRep(h, w): its actions run in order
//     tabulated(p)           p with F's tabulate on its input and G's index
//                            on its output (through p's Profunctor)
//   the implementations for Proxy, Identity, Tagged, functions, IdentityT,
//     the outside ReaderT, Compose, the functor Product, Cofree, Backwards,
//     Reverse, Complex, the generic blocks, TracedT and Co
//   Co<F, A>            an F A with F's reader monad and (over a monoid of
//                       positions) comonad
//
// Everything is in namespace tandemory; the interfaces over type constructors
// are basis's (basis::Functor, basis::Monad, ...) specialised for the tags
// here.

#include "tandemory/internal/rep_core.hpp"
#include "tandemory/internal/rep_derived.hpp"
#include "tandemory/internal/rep_instances.hpp"
#include "tandemory/internal/co.hpp"
