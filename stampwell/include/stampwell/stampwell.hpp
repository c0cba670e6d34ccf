#pragma once
// stampwell: 128-bit UUID values with their canonical text, word, byte,
// binary and memory-layout forms, version stamping and random generation.
// Everything is in namespace stampwell; the operations are defined in
// stampwell/internal/*.hpp and documented here. Every operation is O(1).
//
// UUID: two 64-bit words, the first holding bytes 0-7, the second bytes
// 8-15; a trivially copyable value. UUID() and `nil` are the nil UUID.
//   u.firstWord(), u.secondWord(); ==, <=> (the order of the bytes and of the
//   canonical texts); max(x, y), min(x, y) (y, x on a tie).
//   null(u): whether u is nil.
//
// Words and bytes (constexpr, noexcept unless they allocate):
//   fromWords64(first, second), toWords64(u): the two 64-bit words.
//   fromWords(a, b, c, d), toWords(u): four 32-bit words, bytes 0-3 ... 12-15.
//   toList(u): the 16 bytes as a std::array, byte 0 first.
//   toByteString(u): the 16 bytes as a basis::LazyByteString of one chunk.
//   fromByteString(bytes): the UUID of exactly 16 bytes, however chunked, or
//     std::nullopt for any other length (reads at most 17). Never throws.
//
// The canonical text, 36 characters "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx",
// lower-case hexadecimal written, either case read. The readers return
// std::nullopt for anything else and never throw; the writers allocate
// their result only:
//   toString(u) / fromString(u32 view): as characters.
//   toASCIIBytes(u) / fromASCIIBytes(string view): as bytes, read in place.
//   toLazyASCIIBytes(u) / fromLazyASCIIBytes(lazy bytes): in a lazy byte
//     string (one chunk written; any chunking read).
//   toText(u) / fromText(text): as a basis::Text (non-ASCII text rejected).
//   writeCanonical(u, out): the 36 bytes into out[0..36), no allocation.
//   os << u: the canonical text as one formatted field.
//
// The record of fields, each possibly deferred (UnpackedUUID: time_low,
// time_mid, time_hi_and_version, clock_seq_hi_res, clock_seq_low, node_0 ..
// node_5, in byte order):
//   unpack(u): the fields, evaluated. pack(r): the UUID of the fields,
//     evaluated in field order; throws what a field's evaluation throws.
//   ==, <=>, max, min on records compare field by field, evaluating fields
//   only up to the first that differs.
//
// Version stamping (the low 4 bits of the version in the top of byte 6, the
// variant bits 1 0 in the top of byte 8):
//   buildFromBytes(version, b0, ..., b15), buildFromWords(version, x1, ..., x4).
//   buildFromBytes(version): a consumer waiting for the 16 bytes.
//   feed(consumer, source): the consumer given the bytes of source (a
//     std::uint8_t/16/32/64 feeds its bytes, most significant first; a signed
//     integer its low 32 bits; ThreeByte its low 24 bits): the consumer's
//     result once its arguments are complete, else a consumer of the rest.
//
// Random version-4 UUIDs, from any uniform random bit generator of 64-bit
// words (Word64Generator: std::mt19937_64, or KernelEntropy for the
// operating system's entropy); two draws per UUID, bytes 0-7 first:
//   uniformM(g): a UUID drawn from g, which advances by two draws.
//   random(g): (a UUID, the advanced copy of g); g itself untouched.
//   randoms(g): the endless view of UUIDs from a copy of g (two draws per
//     element reached).
//   randomR(range, g), randomRs(range, g): as random and randoms for
//     `wholeRange` (in either order); throw basis::ErrorCall for any other.
//   version4(a, b): the version-4 UUID of the words a and b, stamped.
//   KernelEntropy: words from getrandom, read afresh on every call (a forked
//     process never repeats its parent's); throws std::system_error when the
//     kernel refuses.
//
// The memory layout: 16 bytes, byte 0 first, alignment 4.
//   sizeOf(u), alignment(u); peekByteOff(p, d), pokeByteOff(p, d, u);
//   peekElemOff(p, i), pokeElemOff(p, i, u) (at p + 16 i); peek(p), poke(p, u).
//
// The interfaces (specialisations of basis's): basis::Show and basis::Read
// (the canonical text; the record form «UnpackedUUID {time_low = ...}» for
// UnpackedUUID), basis::Binary (two big-endian words, 16 bytes),
// basis::Hashable and std::hash (the words mixed), basis::NFData (nothing to
// force), basis::Lift (the expression `UUID first second`) and basis::Data
// (an atomic value named by its canonical text).
//
// What this header brings of basis: each interface alone (basis's
// show_core, read_core, binary_core, hashable_core, nfdata_core, lift_core
// and generic_core headers), so that with it only, a UUID prints, parses,
// encodes, hashes, evaluates deeply, lifts and answers the one-layer
// generic operations, and an UnpackedUUID prints and parses:
// basis::show(u), basis::showsPrec(d, u), basis::read<UUID>(s),
// basis::Read<UUID>::readsPrec(d, s), basis::hash(u),
// basis::hashWithSalt(s, u), basis::binary::encode(u) and decode<UUID>(b),
// basis::rnf(u) (and of a basis::Lazy<UUID>), basis::lift(u),
// basis::generic::toConstr(u), dataTypeOf(u), gmapT, gmapQ; a
// std::vector<UUID> (or of records) prints, parses, encodes and decodes as a
// list with this header too. The other instances of the standard and basis
// types over UUIDs are in each interface's own header (or basis/basis.hpp,
// which has them all): the text form of a std::optional<UUID> needs
// basis/show.hpp, parsing one basis/read.hpp, its binary form
// basis/binary.hpp, a container's hash basis/hashable.hpp, its deep
// evaluation basis/nfdata.hpp, its expression basis/lift.hpp, and gmapM in
// one of basis's monads basis/generic.hpp.

#include "stampwell/internal.hpp"
