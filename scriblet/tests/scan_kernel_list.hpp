#pragma once
// The scanning kernels the tests hold against the byte-at-a-time reference,
// by name, with whether this machine can run each. The environment variable
// SCRIBLET_SCAN_KERNELS (names separated by commas, e.g. "avx2" or
// "sse,avx512") narrows the kernels the tests run, to force one of them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace scriblet::testing {

struct ScanKernel {
  const char* name;
  bool machineRuns;
  std::int32_t (*validate)(const unsigned char*, std::size_t);
  std::uint64_t (*length)(const unsigned char*, std::size_t);
  // Null where the kernel has no offset walk of its own.
  std::uint64_t (*indexOffset)(const unsigned char*, std::uint64_t, std::uint64_t);
  std::uint64_t (*indexOffsetRev)(const unsigned char*, std::uint64_t, std::uint64_t);
};

// Every kernel this build has, the exported routines (whichever kernel they
// picked) first. The kernels are compiled as the library compiles them
// (scan_kernel_list.cpp), not with the test options: the tests call them
// millions of times, and it is the library's code they stand for.
const std::vector<ScanKernel>& allScanKernels();

// The names SCRIBLET_SCAN_KERNELS asks for, or none when it is unset.
inline std::vector<std::string> forcedScanKernels() {
  std::vector<std::string> names;
  const char* env = std::getenv("SCRIBLET_SCAN_KERNELS");
  if (env == nullptr) return names;
  std::string list = env;
  for (std::size_t from = 0; from <= list.size();) {
    const std::size_t comma = std::min(list.find(',', from), list.size());
    if (comma > from) names.push_back(list.substr(from, comma - from));
    from = comma + 1;
  }
  return names;
}

// The kernels to run: those this machine runs, narrowed to the forced ones.
inline const std::vector<ScanKernel>& scanKernelsToRun() {
  static const std::vector<ScanKernel> kernels = [] {
    const std::vector<std::string> forced = forcedScanKernels();
    std::vector<ScanKernel> k;
    for (const ScanKernel& kernel : allScanKernels()) {
      bool chosen = forced.empty();
      for (const std::string& name : forced) chosen = chosen || name == kernel.name;
      if (kernel.machineRuns && chosen) k.push_back(kernel);
    }
    return k;
  }();
  return kernels;
}

inline std::string scanKernelNames(const std::vector<ScanKernel>& kernels) {
  std::string names;
  for (const ScanKernel& k : kernels) names += (names.empty() ? "" : ",") + std::string(k.name);
  return names;
}

}  // namespace scriblet::testing
