#pragma once
// The umbrella header of a UUID's interfaces: everything stampwell.hpp has,
// and the text forms and parsers of UUID and UnpackedUUID (basis::Show,
// basis::Read), the binary form (basis::Binary), the expression that
// rebuilds a UUID (basis::Lift) and the generic representation
// (basis::Data, basis::generic::Typeable). Each also has its own header
// under stampwell/internal/.

#include "stampwell/internal/binary_form.hpp"
#include "stampwell/internal/expression.hpp"
#include "stampwell/internal/generic.hpp"
#include "stampwell/internal/record_text.hpp"
#include "stampwell/internal/text_form.hpp"
#include "stampwell/stampwell.hpp"
