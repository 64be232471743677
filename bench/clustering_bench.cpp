// The summary's average-linkage clustering (src/summary/clustering.cpp) of
// networks the size of the tidy tables' (60, 300 and 600 locations), with
// one pair in ten never compared: the summary runs it once for the whole
// sequence, once for each year the page shows and once for each year left
// out.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "format/proximity_records.h"
#include "summary/clustering.h"

namespace {

void BM_AverageLinkage(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const std::size_t pairs = locprox::packed_size(n);
  std::vector<double> distance(pairs, 0.0);
  std::vector<std::uint8_t> compared(pairs, 0);
  std::mt19937_64 random(n);
  std::uniform_real_distribution<double> value(0.0, 2.0);
  for (std::int32_t j = 2; j <= n; ++j) {
    for (std::int32_t i = 1; i < j; ++i) {
      const std::size_t p = locprox::packed_index(i, j);
      compared[p] = random() % 10 != 0;
      distance[p] = value(random);
    }
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(locprox::summary::average_linkage(n, distance, compared));
  }
}
BENCHMARK(BM_AverageLinkage)->Arg(60)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
