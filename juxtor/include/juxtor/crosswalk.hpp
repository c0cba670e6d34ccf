#pragma once
// Data.Crosswalk: traversals through an alignment, with the aligning shapes
// they target (the operations of juxtor/juxtor.hpp come with them).
//
//   crosswalk(g, t): g (an element to a container of an aligning shape F)
//     applied to every element of t, front to back, and the results aligned
//     into one F-container of t-shaped containers: a position held by only
//     some results survives; an empty t gives F's nil. t must be finite.
//   sequenceL(t): crosswalk with the identity, for a t of F-containers.
//   bicrosswalk(g1, g2, t), bisequenceL(t): the same for two-sided containers
//     (Either, These), one function per side.
// Crosswalk<T> is implemented for Identity, optional values, lists,
// sequences, vectors, These and pairs (the right side) and compositions;
// Bicrosswalk<P> for Either and These. Each costs one call of g per element
// and one alignment per element; it throws what g and allocation throw.

#include "juxtor/internal.hpp"
#include "juxtor/internal/crosswalk.hpp"
