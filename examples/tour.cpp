// The README's tour, snippet by snippet, with every result the tour states
// checked: a result that differs from the README's comment is reported and
// fails the run (and with it the `run_examples` target).
#include <basis/basis.hpp>
#include <basis/binary.hpp>
#include <hashgrove/lazy.hpp>
#include <hashgrove/set.hpp>
#include <juxtor/juxtor.hpp>
#include <knotloom/knotloom.hpp>
#include <scriblet/scan.h>
#include <scriblet/scriblet.hpp>
#include <stampwell/stampwell.hpp>
#include <tandemory/functor/rep.hpp>
#include <tandemory/monad/representable/state.hpp>

#include <cstdint>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Counts mismatches across every section; main turns a nonzero count into exit status 1.
int mismatches = 0;

// Prints what a tour line gives; reports it and counts a mismatch when it is
// not what the README says.
template <class A, class B>
void check(const char* line, const A& got, const B& stated) {
  // A mismatch prints both values through basis::show, so A and B need show as well as ==.
  if (got == stated) {
    std::cout << "  ok: " << line << '\n';
  } else {
    std::cout << "  MISMATCH: " << line << ": the README states " << basis::show(stated) << ", the code gives "
              << basis::show(got) << '\n';
    ++mismatches;
  }
}

void basisTour() {
  std::cout << "basis\n";
  // defer stores the function without running it, so isEvaluated stays false until force.
  auto answer = basis::Lazy<int>::defer([] { return 6 * 7; });  // nothing runs yet
  check("defer: nothing runs yet", answer.isEvaluated(), false);
  // Copied before forcing, so the later check shows that the copy sees the result computed through
  // answer.
  const auto copy = answer;
  int x = answer.force();  // runs once, shared by copies
  check("force", x, 42);
  check("a copy shares the result", copy.isEvaluated(), true);

  namespace bin = basis::binary;
  std::string buf = bin::encode(std::int64_t{7}) + bin::encode(std::string("hi"));
  // The int64 takes the first 8 bytes of buf, so the rest starts at offset 8.
  auto n = bin::decode<std::int64_t>(buf);  // 7; n.remaining owns a copy of the 10 bytes left
  check("decode from a kept string", n.value, std::optional<std::int64_t>(7));
  check("its rest is the 10 bytes left", n.remaining == std::string_view(buf).substr(8), true);
  const char* left = n.remaining.chunks().at(0).data();
  // The rest's first chunk lies outside buf, so decoding from a std::string copies what is left.
  check("and a copy of them", left < buf.data() || left >= buf.data() + buf.size(), true);
  auto s = bin::decode<std::string>(n.remaining);  // "hi"; shares n.remaining's bytes
  check("decode from the rest", s.value, std::optional<std::string>("hi"));
  // Decoding from a string_view borrows instead: the rest's first chunk points 8 bytes into buf
  // itself.
  auto v = bin::decode<std::int64_t>(std::string_view(buf));  // 7; v.remaining borrows buf
  check("decode from a view", v.value, std::optional<std::int64_t>(7));
  check("its rest borrows the buffer", v.remaining.chunks().at(0).data() == buf.data() + 8, true);
}

void hashgroveTour() {
  std::cout << "hashgrove\n";
  namespace hm = hashgrove::lazy;
  auto m = hm::fromList(std::vector<std::pair<std::string, int>>{{"a", 1}, {"b", 2}});
  // Insert returns a new map, and the next check confirms m still has 2 entries and no "c".
  auto m2 = hm::insert("c", 3, m);  // m unchanged; m2 shares its nodes
  check("insert leaves m unchanged", hm::size(m) == 2 && !hm::member("c", m), true);
  int b = hm::at(m2, "b");  // 2; basis::ErrorCall if absent
  check("at(m2, \"b\")", b, 2);
  bool raised = false;
  try {
    (void)hm::at(m2, "q");
  } catch (const basis::ErrorCall&) {
    raised = true;
  }
  check("at of an absent key raises basis::ErrorCall", raised, true);
  auto z = hm::lookup("z", m2);  // std::optional<basis::Lazy<int>>: empty
  check("lookup(\"z\", m2) is empty", z.has_value(), false);
  int runs = 0;
  // The combining function gets the new value and then the old one, and its sum is computed only
  // when the value is read.
  auto m3 = hm::insertWith([&runs](int n, int o) { return ++runs, n + o; }, "a", 10, m2);  // stored unevaluated
  check("insertWith stores its sum unevaluated", runs, 0);
  std::size_t pairs = 0;
  for (const auto& [k, v] : m3) {  // trie order; v is the stored basis::Lazy<int>
    (void)k;
    (void)v;
    ++pairs;
  }
  check("m3 has three pairs", pairs, std::size_t{3});
  // Reading "a" forces the stored sum: 10 + 1 = 11.
  check("at(m3, \"a\")", hm::at(m3, "a"), 11);
  check("delete_ and show, in trie order", basis::show(hm::delete_("a", m3)),
        std::string(R"(fromList [("c",3),("b",2)])"));

  namespace hs = hashgrove::set;
  hashgrove::HashSet<std::int64_t> s = hs::fromList(std::vector<std::int64_t>{3, 1, 3, 2});
  // member is true in the set returned by insert and false in s, which is left unchanged.
  bool both = hs::member(40, hs::insert(40, s)) && !hs::member(40, s);  // true
  check("a set insert leaves the set unchanged", both, true);
}

void scribletTour() {
  std::cout << "scriblet\n";
  using namespace scriblet::literals;
  scriblet::ShortText t = U"Grüße, 世界!"_st;  // one pointer to one counted UTF-8 block
  // Counts characters, not UTF-8 bytes: the literal has 10 characters, though several take more
  // than one byte.
  check("length", scriblet::length(t), std::int64_t{10});
  check("take 5", scriblet::take(5, t) == U"Grüße"_st, true);
  check("fromByteString of a surrogate", scriblet::fromByteString("\xED\xA0\x80").has_value(), false);
  const std::string_view bytes = t.bytes();
  // The C function reports 0 for well-formed input, -1 for input cut inside a character and 1 for
  // a surrogate, as the three checks state.
  check("hs_scriblet_is_valid_utf8 of well-formed bytes", hs_scriblet_is_valid_utf8(bytes.data(), bytes.size()), 0);
  // Dropping the final ASCII byte and one more byte cuts the last multi-byte character short.
  check("hs_scriblet_is_valid_utf8 of bytes cut in a character",
        hs_scriblet_is_valid_utf8(bytes.data(), bytes.size() - 2), -1);
  check("hs_scriblet_is_valid_utf8 of a surrogate", hs_scriblet_is_valid_utf8("\xED\xA0\x80", 3), 1);
}

void stampwellTour() {
  std::cout << "stampwell\n";
  auto dns = stampwell::fromASCIIBytes("6ba7b810-9dad-11d1-80b4-00c04fd430c8");  // nothing if malformed
  check("a canonical text parses", dns.has_value(), true);
  check("a malformed text parses", stampwell::fromASCIIBytes("6ba7b810-9dad-11d1-80b4-00c04fd430c").has_value(),
        false);
  // Seeded from std::random_device, so each run checks a freshly drawn UUID.
  std::mt19937_64 gen(std::random_device{}());
  stampwell::UUID id = stampwell::uniformM(gen);  // version 4, RFC variant
  std::string text = stampwell::toASCIIBytes(id);  // lower-case canonical text; also operator<<
  // In the canonical 8-4-4-4-12 layout, index 14 is the first digit of the third group, which
  // carries the version.
  check("version 4", text.substr(14, 1), std::string("4"));
  // Index 19 is the first digit of the fourth group, which the variant limits to 8, 9, a or b.
  check("RFC variant", std::string("89ab").find(text[19]) != std::string::npos, true);
  std::ostringstream streamed;
  streamed << id;
  check("operator<< prints the same text", streamed.str(), text);
  check("lower-case text", text.find_first_of("ABCDEF") == std::string::npos, true);
  // Upper-case input parses, and printing it back gives the lower-case canonical form.
  check("canonical text", stampwell::toASCIIBytes(*stampwell::fromASCIIBytes("6BA7B810-9DAD-11D1-80B4-00C04FD430C8")),
        std::string("6ba7b810-9dad-11d1-80b4-00c04fd430c8"));
  auto [hi, lo] = stampwell::toWords64(*dns);
  // The high word is the first 16 hex digits with the dashes removed, and the low word is the last
  // 16.
  check("toWords64", std::pair(hi, lo), std::pair(std::uint64_t{0x6ba7b8109dad11d1}, std::uint64_t{0x80b400c04fd430c8}));
  std::string wire = basis::binary::encode(*dns);  // 16 bytes, network order
  check("binary form", wire, std::string("\x6b\xa7\xb8\x10\x9d\xad\x11\xd1\x80\xb4\x00\xc0\x4f\xd4\x30\xc8", 16));
}

void knotloomTour() {
  std::cout << "knotloom\n";
  using Nat = knotloom::Fix<basis::OptionalTag>;  // Nothing is zero, Just n is n + 1
  auto pred = [](int n) { return n == 0 ? std::nullopt : std::optional<int>(n - 1); };
  auto toInt = [](const std::optional<int>& l) -> int { return l ? *l + 1 : 0; };
  // pred counts down to nullopt, so 3 unfolds into three Just layers over Nothing.
  Nat three = knotloom::unfoldFix(pred, 3);  // layers built as they are read
  // toInt adds 1 for each Just layer and maps Nothing to 0, which rebuilds 3.
  int n = knotloom::foldFix(toInt, three);   // 3
  check("foldFix", n, 3);
  check("show", basis::show(three), std::string("Fix (Just (Fix (Just (Fix (Just (Fix Nothing))))))"));
  // refold unfolds with pred and folds with toInt, so the result equals the input, here one
  // million.
  int big = knotloom::refold(toInt, pred, 1'000'000);  // a million layers, constant C++ stack
  check("refold of a million layers", big, 1'000'000);
}

void juxtorTour() {
  std::cout << "juxtor\n";
  auto xs = basis::List<int>::fromRange(std::vector{1, 2, 3});
  auto ys = basis::List<std::string>::fromRange(std::vector<std::string>{"a", "b"});
  // align pairs by position and keeps the leftover 3 as This once ys runs out. zip drops it, and
  // padZip fills the missing side with Nothing.
  check("align", basis::show(juxtor::align(xs, ys)), std::string(R"([These 1 "a",These 2 "b",This 3])"));
  check("zip", basis::show(juxtor::zip(xs, ys)), std::string(R"([(1,"a"),(2,"b")])"));
  check("padZip", basis::show(juxtor::padZip(xs, ys)),
        std::string(R"([(Just 1,Just "a"),(Just 2,Just "b"),(Just 3,Nothing)])"));
  const auto ones = juxtor::repeat<basis::ListTag>(1);
  // take(4) ends the align with an endless list: the fourth element has no partner in xs, so it is
  // This 1.
  check("align with an endless list", basis::show(juxtor::align(ones, xs).take(4)),
        std::string("[These 1 1,These 1 2,These 1 3,This 1]"));
  auto stock = hashgrove::lazy::fromList(std::vector<std::pair<std::string, int>>{{"apples", 3}, {"pears", 5}});
  auto price = hashgrove::lazy::fromList(std::vector<std::pair<std::string, double>>{{"apples", 0.5}, {"plums", 2.0}});
  // Keys in both maps give These, keys only in stock give This, and keys only in price give That.
  auto both = juxtor::align(stock, price);  // two hashgrove maps, key by key: This/That/These
  check("apples", hashgrove::lazy::at(both, "apples").isThese(), true);
  check("pears", hashgrove::lazy::at(both, "pears").isThis(), true);
  check("plums", hashgrove::lazy::at(both, "plums").isThat(), true);
}

void tandemoryTour() {
  std::cout << "tandemory\n";
  using namespace tandemory;
  std::function<int(const int&)> sq = [](const int& k) { return k * k; };
  // localRep applies its function before sq: (4 + 1) squared is 25.
  check("localRep", index(localRep([](const int& k) { return k + 1; }, sq), 4), 25);
  using S = basis::MonadState<StateTOf<basis::FunctionFrom<int>, basis::IdentityTag>>;
  // From state 5 the step gives the result 5 * 2 = 10 and the next state 5 + 1 = 6.
  check("runState", runState(S::state([](const int& s) { return std::pair(s * 2, s + 1); }), 5), std::pair(10, 6));
}

}  // namespace

int main() {
  basisTour();
  hashgroveTour();
  scribletTour();
  stampwellTour();
  knotloomTour();
  juxtorTour();
  tandemoryTour();
  // Every section runs before this test, so one run reports all mismatches rather than only the
  // first.
  if (mismatches != 0) {
    std::cout << mismatches << " results differ from the README's tour\n";
    return 1;
  }
  std::cout << "every result the README's tour states holds\n";
}
