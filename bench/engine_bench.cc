// Micro-benchmarks of the validators and of report assembly.
#include <benchmark/benchmark.h>

#include <string>

#include "modes/batch_mode.h"
#include "printers/text.h"
#include "record/number_types.h"
#include "verinum/generator.h"

namespace verinum {
namespace {

void BM_Validate(benchmark::State& state) {
  // The benchmark's argument is an index into kNumberTypes, so each type is timed as a run of its
  // own.
  const NumberType& type = kNumberTypes[static_cast<std::size_t>(state.range(0))];
  // A bank card of 16 digits; every other type at its (longest) length.
  std::string number(type.type == Type::bankcrd ? 16 : 18, '7');
  while (check(type.type, number).verdict == Verdict::badLength) number.pop_back();
  for (auto _ : state) benchmark::DoNotOptimize(check(type.type, number));
  state.SetLabel(std::string(type.keyword));
}
// DenseRange includes both ends, hence the - 1: a table of three types would run 0, 1 and 2.
BENCHMARK(BM_Validate)->DenseRange(0, static_cast<int>(kTypeCount) - 1);

void BM_BatchReport(benchmark::State& state) {
  const TextReports writer(ReportMode::batch);
  ByteBuffer out;
  std::string scratch;
  for (auto _ : state) {
    // Emptied every round, or the reports would pile up and later rounds would work on an ever
    // larger buffer.
    out.clear();
    writer.append(out, checkLine("9780070635463,isbn13", 1, {}, scratch));
    benchmark::DoNotOptimize(out.view().data());
  }
}
BENCHMARK(BM_BatchReport);

void BM_Generate(benchmark::State& state) {
  // Made once, outside the timed loop, so the figure leaves out its construction.
  Random rng;
  for (auto _ : state) benchmark::DoNotOptimize(createNumMod10("5497*3922*29*233", rng));
}
BENCHMARK(BM_Generate);

}  // namespace
}  // namespace verinum
