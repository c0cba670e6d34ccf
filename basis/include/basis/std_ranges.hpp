#pragma once
// The range concepts, range access (begin, end, size), subrange and
// view_interface without the views of <ranges> (about 10 MB of the
// compiler's memory for every file that includes it, g++ 12). With libstdc++
// the part that defines them is included alone; with another library,
// <ranges> itself. A file that uses a view adaptor includes <ranges>.
// The iterators come without <iterator>'s stream iterators (which read
// <streambuf>, about 5 MB more): a file that uses `std::istream_iterator`,
// `std::istreambuf_iterator` or `std::ostream_iterator` includes <iterator>.

#include <version>

#if defined(__GLIBCXX__) && __has_include(<bits/ranges_util.h>)
// First the iterator tags, operations, adaptors and inserters: the range
// access below uses the reverse iterators.
#include <iosfwd>
#include <bits/invoke.h>
#include <bits/stl_iterator_base_types.h>
#include <bits/stl_iterator_base_funcs.h>
#include <bits/stl_iterator.h>
#include <bits/range_access.h>
#include <bits/ranges_util.h>
#else
#include <ranges>
#endif
