// Registers every benchmark, in the order in which they run, so that one
// benchmark's allocations do not slow down another's: the model benchmarks
// come first, on a heap that no benchmark has churned yet, as in the program,
// which sets up its model right after loading; the block sampler, which
// allocates and frees the most small nodes, comes last.
#include "BenchSupport.h"

namespace korvane::bench {
namespace {

[[maybe_unused]] const bool registered = [] {
    registerModelBenchmarks();
    registerGroupedBenchmarks();
    registerLoaderBenchmarks();
    registerReferenceBenchmarks();
    registerBlockSamplerBenchmarks();
    return true;
}();

}  // namespace
}  // namespace korvane::bench
