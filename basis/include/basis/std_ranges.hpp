#pragma once
// The range concepts, range access (begin, end, size), subrange and
// view_interface without the views of <ranges> (about 10 MB of the
// compiler's memory for every file that includes it, g++ 12). With libstdc++
// the part that defines them is included alone; with another library,
// <ranges> itself. A file that uses a view adaptor includes <ranges>.

#include <version>

#if defined(__GLIBCXX__) && __has_include(<bits/ranges_util.h>)
#include <iterator>  // first: the range access below uses its reverse iterators
#include <bits/ranges_util.h>
#else
#include <ranges>
#endif
