// The _st literal on a narrow string: the first error names the literal to
// write.
// expect: error: .*_st takes a UTF-32 literal: write U\\?"\.\.\.\\?"_st
#include <scriblet/scriblet.hpp>

using namespace scriblet::literals;

int main() {
  scriblet::ShortText t = "abc"_st;
  return scriblet::null(t) ? 1 : 0;
}
