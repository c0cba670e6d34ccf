#pragma once
// basis::generic: what generic code sees of a value (basis/generic_core.hpp,
// which documents it), with the Monad and MonadPlus instances of basis's own
// monads that gmapM, gmapMp and gmapMo run in.

#include "basis/generic_core.hpp"
#include "basis/monad.hpp"
#include "basis/monad_plus.hpp"
