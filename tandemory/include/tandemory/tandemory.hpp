#pragma once
// tandemory's umbrella header: it includes every public module of the
// library and declares nothing of its own.
//
//   tandemory/functor/rep.hpp                 representable functors:
//                                             Representable, tabulate, index
//   tandemory/functor/adjunction.hpp          adjoint pairs: Adjunction, unit,
//                                             counit, leftAdjunct, rightAdjunct
//   tandemory/functor/contravariant/rep.hpp   contravariant representable
//                                             functors (tandemory::contravariant)
//   tandemory/functor/contravariant/adjunction.hpp
//                                             contravariant adjoint pairs
//   tandemory/monad/representable/reader.hpp  ReaderT over a representable
//   tandemory/monad/representable/state.hpp   StateT over a representable
//   tandemory/comonad/representable/store.hpp StoreT over a representable
//   tandemory/monad/trans/adjoint.hpp         monad_trans::AdjointT
//   tandemory/comonad/trans/adjoint.hpp       comonad_trans::AdjointT
//   tandemory/monad/trans/contravariant/adjoint.hpp
//                                             contravariant::AdjointT
//   tandemory/monad/trans/conts.hpp           ContsT
//
// Each operation is documented in the header of its module. Where two
// modules define one name, each keeps it in a namespace of its own
// (tandemory::monad_trans, tandemory::comonad_trans,
// tandemory::contravariant), so including them all is unambiguous.

#include "tandemory/comonad/representable/store.hpp"
#include "tandemory/comonad/trans/adjoint.hpp"
#include "tandemory/functor/adjunction.hpp"
#include "tandemory/functor/contravariant/adjunction.hpp"
#include "tandemory/functor/contravariant/rep.hpp"
#include "tandemory/functor/rep.hpp"
#include "tandemory/monad/representable/reader.hpp"
#include "tandemory/monad/representable/state.hpp"
#include "tandemory/monad/trans/adjoint.hpp"
#include "tandemory/monad/trans/contravariant/adjoint.hpp"
#include "tandemory/monad/trans/conts.hpp"
