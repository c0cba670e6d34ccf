#pragma once
// juxtor's umbrella header and the module Data.Juxtor: aligning and zipping
// containers position by position (or key by key), the interfaces that say
// how a shape does it, their implementations and the combinators built on
// them, documented here; it also includes juxtor/zip.hpp (Zippy) and
// juxtor/crosswalk.hpp (Crosswalk), documented there. Everything is in
// namespace juxtor, defined in juxtor/internal/*.hpp.
//
// Aligning is union-like: every position of either side survives, as a
// basis::These (This: the left alone, That: the right alone, These: both).
// Zipping is intersection-like: only positions both sides have. A shape is
// a type constructor named by a basis tag (basis::ListTag, basis::MapOf<K>,
// hashgrove::HashMapOf<K>, ...); the front ends below read it off their
// first argument, except nil, repeat and irepeat, which take it explicitly.
// Each runs in one pass over both containers for every shape here, building
// sequences during the call and keeping what lazy shapes (lists, streams,
// the maps' values) defer until it is read. They throw only what the
// caller's function (or semigroup) and allocation throw, where the shape
// applies them.
//
//   align(a, b): the container of These<A, B>, one per position of either.
//   alignWith(f, a, b): f(These) at every position of either side.
//   nil<F, A>(): the empty container of shape F.
//   unalign(x): a container of These split into (the Thises and the Theses'
//     lefts, the Thats and the Theses' rights) (Unalign: the optional-like
//     shapes and the maps).
//   unalignWith(f, x): unalign of f's These at every position.
//   zip(a, b): the container of pairs at the positions both sides have.
//   zipWith(f, a, b): f(a's element, b's element) at those positions.
//   repeat<F>(x): the container of shape F holding x at every position
//     (infinite for lists and streams; for the shapes that have one).
//   unzip(x): a container of pairs split into its firsts and its seconds.
//   unzipWith(f, x): unzip of f's pair at every position.
//   ialignWith(f, a, b), izipWith(f, a, b): with the position's index first,
//     f(i, These) and f(i, a, b) (the index of a map is its key).
//   irepeat<F>(f): f(i) at every index i.
//
// Combinators (over any aligning shape; one alignWith each):
//   salign(a, b): the merge; a position both sides hold gives a <> b.
//   padZip(a, b): (optional, optional) at every position of either side;
//     padZipWith(f, a, b): f of the two optionals.
//   lpadZip(xs, ys), lpadZipWith(f, xs, ys) (basis::List): one element per
//     element of ys, x present while xs lasts; lazy, each element deferred.
//   rpadZip(xs, ys), rpadZipWith(f, xs, ys): one per element of xs.
//
// The interfaces, specialised per shape tag F (each inherits its defaults
// mixin and gives one operation of each mutually defined pair):
//   Juxtor<F> (align, alignWith), Align<F> (nil), Unalign<F> (unalign,
//   unalignWith), Zip<F> (zip, zipWith), Repeat<F> (repeat), Unzip<F>
//   (unzip, unzipWith), JuxtorWithIndex<F> (ialignWith), ZipWithIndex<F>
//   (izipWith), RepeatWithIndex<F> (irepeat).
// Implemented for lists, zip lists, non-empty lists, rose trees, optional
// values, Identity, Tagged, Proxy, functions, sequences, vectors, streams
// and bundles, integer and ordered maps, hashgrove's hash maps (key by key,
// no key hashed again), products and compositions.

#include "juxtor/crosswalk.hpp"
#include "juxtor/internal.hpp"
#include "juxtor/zip.hpp"
