#pragma once
// The classic algorithms of <algorithm> (std::sort, std::stable_sort,
// std::find_if, std::copy_n, std::min, std::max, ...) without the range
// algorithms and the parallel ones that <algorithm> also brings in C++20
// (about 5 MB of the compiler's memory for every file that includes it,
// g++ 12). With libstdc++ the part that defines them is included alone; with
// another library, <algorithm> itself. A file that uses std::ranges::sort and
// its kin includes <algorithm>.

#include <version>

#if defined(__GLIBCXX__) && __has_include(<bits/stl_algo.h>)
#include <bits/stl_algobase.h>
#include <bits/stl_algo.h>
#else
#include <algorithm>
#endif
