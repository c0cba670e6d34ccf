#pragma once
// A UUID's representation and every operation on it: words, bytes, version
// stamping, the canonical text, hashing, deep evaluation and random
// generation. The other interfaces (text form and parser, binary form,
// expression, generic representation) are in stampwell/interfaces.hpp.

#include "stampwell/internal/builder.hpp"
#include "stampwell/internal/canonical_text.hpp"
#include "stampwell/internal/deep_evaluation.hpp"
#include "stampwell/internal/hashing.hpp"
#include "stampwell/internal/memory_layout.hpp"
#include "stampwell/internal/random.hpp"
#include "stampwell/internal/representation.hpp"
