// `at` with the key first, as `lookup` takes it: the first error gives the
// argument order.
// expect: error: .*at takes the map first, at\(m, k\)
#include <string>

#include <hashgrove/lazy.hpp>

int main() {
  hashgrove::lazy::HashMap<std::string, int> m;
  m = hashgrove::lazy::insert("a", 1, m);
  return hashgrove::lazy::at("a", m);
}
