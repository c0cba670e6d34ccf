#pragma once
// scriblet's umbrella header: scriblet/scriblet.hpp (the module
// Data.Scriblet and the partial operations) with ShortText's instances of
// basis's text, binary, expression and generic interfaces, which
// scriblet/scriblet.hpp leaves out so that a file that only holds, cuts,
// compares or hashes texts does not compile that machinery. Include it to
// print, parse, encode, lift or inspect generically a ShortText:
//
//   basis::Show, basis::Read: those of the string of its characters (a
//     string literal, in any parentheses; a surrogate escape reads as
//     U+FFFD). Linear in the text.
//   basis::Binary: the length as a signed 64-bit count, then the bytes;
//     decoding fails on bytes that are not UTF-8. Linear in the text.
//   basis::Lift: the expression `fromString "..."`. O(n).
//   basis::Data, basis::generic::Typeable: one constructor "fromString"
//     holding the characters; shortTextDataType(), packConstr() describe it.

#include "scriblet/scriblet.hpp"

#include "scriblet/internal/binary.hpp"
#include "scriblet/internal/text_interfaces.hpp"
