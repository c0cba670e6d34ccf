#pragma once
// The umbrella header of ShortText's interfaces that scriblet.hpp leaves
// out: everything scriblet.hpp has, and the binary form (basis::Binary,
// also in scriblet/internal/binary.hpp).

#include "scriblet/internal/binary.hpp"
#include "scriblet/scriblet.hpp"
