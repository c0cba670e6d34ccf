#pragma once
// The two errors a union walk raises on paths that no valid map reaches,
// checked by calling what raises them: "leafHashCode" with the call site of
// the module that raises it, and the walk's pattern-match failure. The
// value-lazy and value-strict unions raise those of their own modules.

#include <gtest/gtest.h>

#include <basis/error.hpp>

namespace union_errors {

struct Raised {
  const char* module;
  const char* file;
  int line;
  const char* patternFailure;
};

inline constexpr Raised kLazy{"Data.HashMap.Internal", "./Data/HashMap/Internal", 1673,
                              "Data/HashMap/Internal:(1605,5)-(1669,20)|function go"};
inline constexpr Raised kStrict{"Data.HashMap.Internal.Strict", "./Data/HashMap/Internal/Strict", 529,
                                "Data/HashMap/Internal/Strict:(461,5)-(525,20)|function go"};

// Calls each raiser and checks the error it throws against `raised`.
template <class LeafHashCode, class PatternFailure>
void expectRaised(LeafHashCode leafHashCode, PatternFailure patternFailure, const Raised& raised) {
  try {
    leafHashCode();
    ADD_FAILURE() << "leafHashCode raised nothing";
  } catch (const basis::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "leafHashCode");
    ASSERT_EQ(e.callStack().entries.size(), 1u);
    EXPECT_EQ(e.callStack().entries[0],
              (basis::CallSite{"error", "hashgrove", raised.module, raised.file, raised.line, 22, raised.line, 27}));
  }
  try {
    patternFailure();
    ADD_FAILURE() << "the pattern failure raised nothing";
  } catch (const basis::PatternMatchFail& e) {
    EXPECT_STREQ(e.what(), raised.patternFailure);
  }
}

}  // namespace union_errors
