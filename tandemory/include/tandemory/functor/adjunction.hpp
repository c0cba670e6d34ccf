#pragma once
// Adjoint pairs of functors: a left adjoint F and a right adjoint U (always
// representable) such that functions from F A to B correspond one to one with
// functions from A to U B.
//
//   Adjunction<F>           the interface, keyed by the left adjoint, with
//                           `Right`, unit, counit, leftAdjunct, rightAdjunct
//                           and the AdjunctionDefaults<F> mixin
//   unit<F>(a)              U (F a): the unit at a
//   counit(x)               the counit at x, an F of U-structures
//   leftAdjunct<F>(h[, a])  h (F A to B) as a function from A to U B
//                           (applied to a when given); calls nothing until
//                           applied
//   rightAdjunct<F>(h[, x]) h (A to U B) as a function from F A to B
//   the derived operations:
//     adjuncted(p)            p with leftAdjunct on its input side and
//                             rightAdjunct (under G) on its output side
//     tabulateAdjunction<F>(h) U B from h of shapes F (): leftAdjunct h at ()
//     indexAdjunction<F>(t)   the function from F A to B reading t at its
//                             argument's shape
//     zapWithAdjunction<F>(h, t) the function from F B to C zipping h over t
//     splitL(x)               (the element of x, x's shape F ())
//     extractL(x)             the one element of x
//     unsplitL(a, s)          the shape s holding a
//     duplicateL(x)           x with its element replaced by x
//     zipR(pair), unzipR(u)   a U of pairs from a pair of U's, and back
//     absurdL<F>(v), unabsurdL(x) from the empty type to an F of it, and
//                             back; neither can be called with a value, so
//                             neither returns
//     cozipL(x), uncozipL(e)  an F of Either to Either of F's, and back
//   the implementations for pairs / functions, Identity, Par1, V1 / U1,
//     IdentityT, EnvT / ReaderT, WriterT / TracedT, Compose, Sum / Product,
//     Free / Cofree, Rec1, GCompose and GSum / GProduct
//
// Laws every implementation keeps: rightAdjunct(leftAdjunct(h)) is h and
// leftAdjunct(rightAdjunct(k)) is k; unit and counit are leftAdjunct and
// rightAdjunct of the identity. Nothing here raises of its own; the caller's
// functions run when the results that need them are read.

#include "tandemory/internal/adjunction_core.hpp"
#include "tandemory/internal/adjunction_instances.hpp"
