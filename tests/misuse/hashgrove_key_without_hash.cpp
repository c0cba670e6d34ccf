// A map keyed by a type with no hash: the first error names the
// specialisation to write.
// expect: error: .*the key type K has no hash: specialise basis::Hashable<K> .* or std::hash<K>
#include <hashgrove/lazy.hpp>

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

int main() {
  hashgrove::lazy::HashMap<Point, int> m;
  m = hashgrove::lazy::insert(Point{1, 2}, 3, m);
  return hashgrove::lazy::null(m) ? 1 : 0;
}
