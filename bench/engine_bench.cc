// Micro-benchmarks of the validators and of report assembly.
#include <benchmark/benchmark.h>

#include <string>

#include "batch_mode.h"
#include "number_types.h"
#include "report.h"
#include "verinum/verinum.h"

namespace verinum {
namespace {

void BM_Validate(benchmark::State& state) {
  const NumberType& type = kNumberTypes[static_cast<std::size_t>(state.range(0))];
  const std::string number(type.rule->length == 0 ? 16 : type.rule->length, '7');
  for (auto _ : state) benchmark::DoNotOptimize(check(*type.rule, number));
  state.SetLabel(std::string(type.keyword));
}
BENCHMARK(BM_Validate)->DenseRange(0, 8);

void BM_BatchReport(benchmark::State& state) {
  const TextReports writer(ReportMode::batch);
  ByteBuffer out;
  std::string scratch;
  for (auto _ : state) {
    out.clear();
    writer.append(out, checkLine("9780070635463,isbn13", 1, {}, scratch));
    benchmark::DoNotOptimize(out.view().data());
  }
}
BENCHMARK(BM_BatchReport);

void BM_Generate(benchmark::State& state) {
  Random rng;
  for (auto _ : state) benchmark::DoNotOptimize(createNumMod10("5497*3922*29*233", rng));
}
BENCHMARK(BM_Generate);

}  // namespace
}  // namespace verinum
