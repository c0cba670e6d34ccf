// Lookups by a borrowed probe build no key: with every allocation of the
// thread made to fail, a std::string_view or a string literal still finds a
// std::string key, and a scriblet::ShortText key, in maps and sets. A program
// of its own, since it replaces malloc for the whole process (under the
// sanitizers, which keep their own allocator, the lookups run unchecked).

#include <gtest/gtest.h>

#include "failing_malloc.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <hashgrove/lazy.hpp>
#include <hashgrove/set.hpp>
#include <scriblet/scriblet.hpp>

namespace {

// Runs f with every allocation of this thread failing (where that can be
// arranged); true when f ran to its end without one.
template <class F>
bool withoutAllocating(F&& f) {
#ifdef FAILING_MALLOC
  failedOne = false;
  failing = Failing::FromThenOn;
  allocationsLeft = 0;
  bool done = false;
  try {
    f();
    done = true;
  } catch (...) {
  }
  allocationsLeft = -1;
  return done && !failedOne;
#else
  f();
  return true;
#endif
}

// Keys longer than a std::string holds without allocating.
std::string longKey(int i) { return "a key longer than the short-string buffer, number " + std::to_string(i); }

TEST(ProbeLookupAllocation, StringKeysAreFoundByViewsAndLiteralsWithoutAllocating) {
  hashgrove::HashMap<std::string, int> m;
  for (int i = 0; i < 500; ++i) m = hashgrove::lazy::insert(longKey(i), i, m);
  hashgrove::HashSet<std::string> s;
  for (int i = 0; i < 500; ++i) s = hashgrove::set::insert(longKey(i), s);
  const std::string k = longKey(321);
  const std::string_view view = k;
  const std::string absent = longKey(999);

  int found = 0;
  EXPECT_TRUE(withoutAllocating([&] {
    found += *m.find(view) + m.at(view);
    found += m.contains(view) + !m.contains(std::string_view(absent)) + (m.find(std::string_view(absent)) == nullptr);
    found += m.at("a key longer than the short-string buffer, number 7");
    found += s.contains(view) + (s.find(view) != nullptr) + !s.contains("a key longer than the short-string buffer");
  }));
  EXPECT_EQ(found, 321 + 321 + 3 + 7 + 3);
#ifdef FAILING_MALLOC
  // The check itself works: building the key from the view allocates.
  EXPECT_FALSE(withoutAllocating([&] { (void)m.find(std::string(view)); }));
#endif
}

// The sub-map tests read both tries where their pairs are held: no Leaf is
// made for a pair on the way.
TEST(ProbeLookupAllocation, SubmapTestsAllocateNothing) {
  hashgrove::HashMap<std::string, int> small, big;
  for (int i = 0; i < 2000; ++i) {
    big = hashgrove::lazy::insert(longKey(i), i, big);
    if (i % 3 == 0) small = hashgrove::lazy::insert(longKey(i), i, small);
  }
  const hashgrove::HashMap<std::string, int> other = hashgrove::lazy::insert(longKey(5000), 1, small);
  hashgrove::HashSet<int> s1, s2;
  for (int i = 0; i < 2000; ++i) {
    s2 = hashgrove::set::insert(i, s2);
    if (i % 7 == 0) s1 = hashgrove::set::insert(i, s1);
  }
  bool answers[5] = {};
  EXPECT_TRUE(withoutAllocating([&] {
    answers[0] = hashgrove::lazy::isSubmapOf(small, big);
    answers[1] = hashgrove::lazy::isSubmapOf(big, small);
    answers[2] = hashgrove::lazy::isSubmapOf(other, big);
    answers[3] = hashgrove::set::isSubsetOf(s1, s2);
    answers[4] = hashgrove::set::isSubsetOf(s2, s1);
  }));
  EXPECT_TRUE(answers[0]);
  EXPECT_FALSE(answers[1]);
  EXPECT_FALSE(answers[2]);
  EXPECT_TRUE(answers[3]);
  EXPECT_FALSE(answers[4]);
}

TEST(ProbeLookupAllocation, TextKeysAreFoundByViewsAndLiteralsWithoutAllocating) {
  using scriblet::ShortText;
  auto text = [](const std::string& s) { return scriblet::fromText(basis::Text::fromUtf8Unchecked(s)); };
  // A probe hashes as the text of its bytes does.
  for (const char* s : {"", "k", "h\xC3\xA9llo"}) {
    EXPECT_EQ(basis::hash(std::string_view(s)), basis::hash(text(s))) << s;
  }
  hashgrove::HashMap<ShortText, int> m;
  for (int i = 0; i < 500; ++i) m = hashgrove::lazy::insert(text(longKey(i)), i, m);
  m = hashgrove::lazy::insert(text("h\xC3\xA9llo"), -1, m);
  const hashgrove::HashSet<ShortText> s{text("x"), text("y")};
  const std::string k = longKey(123);

  int found = 0;
  EXPECT_TRUE(withoutAllocating([&] {
    found += *m.find(std::string_view(k)) + m.at(std::string_view(k));
    found += m.at("h\xC3\xA9llo") + m.contains(k) + !m.contains("h\xC3\xA9llo!");
    found += s.contains("y") + !s.contains(std::string_view("xy")) + (*s.find("x") == "x");
  }));
  EXPECT_EQ(found, 123 + 123 - 1 + 1 + 1 + 3);
  EXPECT_THROW((void)m.at("absent"), basis::ErrorCall);
}

}  // namespace
