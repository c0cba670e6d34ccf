// The table of scanning kernels the tests hold against the reference. This
// unit compiles with the library's own flags, so that the kernels the table
// points to are the library's code as it builds it, not the test options'
// (unoptimised under the sanitizers).

#include "scan_kernel_list.hpp"

#include "scan_avx512.hpp"
#include "scan_kernels.hpp"
#include "scriblet/scan.h"

namespace scriblet::testing {

const std::vector<ScanKernel>& allScanKernels() {
  namespace s = scriblet::scan;
  static const std::vector<ScanKernel> kernels = [] {
    std::vector<ScanKernel> k;
    k.push_back({"exported", true,
                 [](const unsigned char* p, std::size_t n) { return hs_scriblet_is_valid_utf8(p, n); },
                 [](const unsigned char* p, std::size_t n) { return hs_scriblet_length(p, n); },
                 [](const unsigned char* p, std::uint64_t n, std::uint64_t i) { return hs_scriblet_index_ofs(p, n, i); },
                 [](const unsigned char* p, std::uint64_t n, std::uint64_t i) {
                   return hs_scriblet_index_ofs_rev(p, n, i);
                 }});
    k.push_back({"portable", true, s::validatePortable, s::lengthPortable, nullptr, nullptr});
#if defined(SCRIBLET_HAVE_SSE_KERNELS)
    k.push_back({"sse", true, s::validateSse, s::lengthSse, s::indexOffsetSse, s::indexOffsetRevSse});
    k.push_back({"avx2", __builtin_cpu_supports("avx2") != 0, s::validateAvx2, s::lengthAvx2, s::indexOffsetAvx2,
                 s::indexOffsetRevAvx2});
#endif
#if defined(SCRIBLET_HAVE_AVX512_KERNELS)
    k.push_back({"avx512", s::cpuRunsAvx512(), s::validateAvx512, s::lengthAvx512, s::indexOffsetAvx512,
                 s::indexOffsetRevAvx512});
#endif
    return k;
  }();
  return kernels;
}

}  // namespace scriblet::testing
