// What a shadow update costs: the main window's shadow (600 x 400, size 6,
// sharpness 10, darkness 20, position 1,1) computed from its outline into a
// 612 x 412 bitmap, with and without the outline's own computation; and a
// dialog with round corners.
#include <benchmark/benchmark.h>

#include "platform/WindowRegion.h"
#include "ui/windows/ShadowBitmap.h"

namespace {

ShadowSettings InstallerShadow() {
  ShadowSettings s;
  s.SetSize(6);
  s.SetSharpness(10);
  s.SetDarkness(20);
  s.SetPosition(1, 1);
  s.SetColor(0x26003B76);
  return s;
}

void MainWindowShadow(benchmark::State& state) {
  const auto outline = Platform::RoundRectRegionSpans(600, 400, 1, 0);
  const ShadowSettings settings = InstallerShadow();
  for (auto _ : state) {
    ShadowBitmap bitmap = ComputeShadow({600, 400}, outline, settings);
    benchmark::DoNotOptimize(bitmap.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * 612 * 412);
}
BENCHMARK(MainWindowShadow)->Unit(benchmark::kMicrosecond);

void MainWindowShadowWithOutline(benchmark::State& state) {
  const ShadowSettings settings = InstallerShadow();
  for (auto _ : state) {
    const auto outline = Platform::RoundRectRegionSpans(600, 400, 1, 0);
    ShadowBitmap bitmap = ComputeShadow({600, 400}, outline, settings);
    benchmark::DoNotOptimize(bitmap.pixels.data());
  }
}
BENCHMARK(MainWindowShadowWithOutline)->Unit(benchmark::kMicrosecond);

void RoundDialogShadow(benchmark::State& state) {
  const auto outline = Platform::RoundRectRegionSpans(400, 180, 2, 2);
  const ShadowSettings settings = InstallerShadow();
  for (auto _ : state) {
    ShadowBitmap bitmap = ComputeShadow({400, 180}, outline, settings);
    benchmark::DoNotOptimize(bitmap.pixels.data());
  }
}
BENCHMARK(RoundDialogShadow)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
