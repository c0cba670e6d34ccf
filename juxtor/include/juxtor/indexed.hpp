#pragma once
// Data.Juxtor.Indexed: the indexed forms, with basis::FunctorWithIndex (a
// re-export of juxtor/internal.hpp; see juxtor/juxtor.hpp for the rest).
//
//   ialignWith(f, a, b): f(i, These) at every position i of either side.
//   izipWith(f, a, b): f(i, a's element, b's element) at every position both
//     sides have.
//   irepeat<F>(f): the container of shape F holding f(i) at every index i.
// The interfaces JuxtorWithIndex<F>, ZipWithIndex<F> and RepeatWithIndex<F>
// default to basis::FunctorWithIndex<F>::imap over align, zip and repeat; the
// index type is basis::index_of<F> (a position, or a map's key). Costs and
// exceptions are those of the unindexed forms.

#include <basis/functor_with_index.hpp>

#include "juxtor/internal.hpp"
