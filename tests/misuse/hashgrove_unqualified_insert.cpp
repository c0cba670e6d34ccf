// An unqualified insert on a map, which argument-dependent lookup cannot
// resolve (the lazy and strict modules share the map type): the first error
// names the modules to qualify the call with.
// expect: error: .*name the module: hashgrove::lazy::insert\(k, v, m\) or hashgrove::strict::insert\(k, v, m\)
#include <hashgrove/lazy.hpp>

int main() {
  hashgrove::lazy::HashMap<int, int> m;
  m = insert(1, 2, m);
  return hashgrove::lazy::null(m) ? 1 : 0;
}
