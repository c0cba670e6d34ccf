#pragma once
// Data.Zip: the Zippy wrapper, with the zipping interfaces it builds on (Zip,
// Repeat, Unzip and their front ends zip, zipWith, repeat, unzip, unzipWith:
// see juxtor/juxtor.hpp).
//
// Zippy<F, A>{x}: a container x of a zipping shape F (the field getZippy),
// combined position by position; wrapping and unwrapping cost nothing.
//   ==, <=>: those of the wrapped containers.
//   basis::Functor: the shape's fmap.
//   basis::Semiapplicative (ap: the functions applied position by position)
//   over Zip<F>; basis::Applicative (pure: the value at every position, by
//   repeat) over Repeat<F>.
//   basis::Semigroup (x <> y at every position both have) over Zip<F> and
//   A's semigroup; basis::Monoid (mempty at every position) over Repeat<F>
//   and A's monoid.
//   basis::Show / Read and os << z: the record form «Zippy {getZippy = x}».
// Each combination is one zipWith of the shape (after at most one fmap): as
// lazy, and as costly, as the shape's zipWith; it throws what the caller's
// function or the element's semigroup throws.

#include "juxtor/internal.hpp"
#include "juxtor/internal/zippy.hpp"
