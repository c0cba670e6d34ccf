#pragma once
// stampwell's instances of basis's interfaces, apart from
// stampwell/stampwell.hpp so that a file that only holds, compares, hashes
// or writes UUIDs does not compile basis's text, binary, expression and
// generic machinery. Include this header (it includes stampwell/stampwell.hpp)
// to print, parse, encode, lift or inspect generically a UUID or an
// UnpackedUUID:
//
//   basis::Show<UUID>, basis::Read<UUID>: the canonical text, at every
//     precedence; a list «[t1,t2]». The parser skips leading blanks, reads 36
//     characters and examines nothing after them; parentheses around a UUID
//     are not accepted. O(1); never throws.
//   basis::Show<UnpackedUUID>, basis::Read<UnpackedUUID>, os << r: the record
//     form «UnpackedUUID {time_low = 0, ..., node_5 = 0}», each field in
//     unsigned decimal, in parentheses above precedence 10. Showing evaluates
//     each field as it is written and throws what a field throws; parsing
//     never throws.
//   basis::Binary<UUID>: the two words, most significant byte first, 16
//     bytes; reading fails with "not enough bytes" on a short input. O(1).
//   basis::Lift<UUID>: the expression `UUID first second`. O(1).
//   basis::Data<UUID>, basis::generic::Typeable<UUID>: an atomic value of
//     the type "Data.Stampwell.UUID" named by its canonical text; gunfold
//     raises basis::ErrorCall "gunfold". O(1).

#include "stampwell/stampwell.hpp"

#include "stampwell/internal/binary_form.hpp"
#include "stampwell/internal/expression.hpp"
#include "stampwell/internal/generic.hpp"
#include "stampwell/internal/record_text.hpp"
#include "stampwell/internal/text_form.hpp"
