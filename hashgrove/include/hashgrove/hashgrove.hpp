#pragma once
// hashgrove's umbrella header: it includes every public module of the
// library and declares nothing of its own.
//
//   hashgrove/lazy.hpp     hashgrove::lazy: the value-lazy hash map
//   hashgrove/strict.hpp   hashgrove::strict: the value-strict operations on
//                          the same map type
//   hashgrove/set.hpp      hashgrove::set: the hash set
//
// Each operation is documented in the header of its module. The main types
// are also at the library's root: hashgrove::HashMap and hashgrove::HashSet.

#include "hashgrove/lazy.hpp"
#include "hashgrove/set.hpp"
#include "hashgrove/strict.hpp"
