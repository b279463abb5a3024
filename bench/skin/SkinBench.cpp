// What the first window costs: the skin decompressed, "mainWnd.xml" built and
// its first page painted; one frame of the progress animation repainted; one
// button turning hot and back. The painting benchmarks run at the scales 1,
// 1.5 and 2 (the argument is the scale in percent).
#include <benchmark/benchmark.h>

#include "platform/Resources.h"
#include "tools/skin-render/SkinRenderer.h"
#include "ui/framework/SkinArchive.h"

namespace {

std::span<const std::uint8_t> SkinBytes() { return Platform::FindResource(Platform::kResourceTypeSkin, 147); }

// The skin opened once, for the benchmarks that start after the first window.
SkinUI::CSkinResources& OpenedSkin() {
  static SkinUI::CSkinResources resources;
  static const bool opened = resources.SetResourceArchive(SkinBytes());
  (void)opened;
  return resources;
}

void OpenSkin(benchmark::State& state) {
  std::size_t entries = 0;
  for (auto _ : state) {
    auto archive = SkinUI::CSkinArchive::Open(SkinBytes());
    entries = archive ? archive->Entries().size() : 0;
    benchmark::DoNotOptimize(archive);
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(OpenSkin)->Unit(benchmark::kMillisecond);

double Scale(const benchmark::State& state) { return static_cast<double>(state.range(0)) / 100; }

// Open, build and first paint, as the first window does, with cold caches.
void OpenBuildAndPaintFirstPage(benchmark::State& state) {
  for (auto _ : state) {
    SkinUI::CSkinResources resources;
    resources.SetResourceArchive(SkinBytes());
    SkinRender::CSkinRenderer renderer(resources);
    renderer.SetScale(Scale(state));
    if (!renderer.Build(L"MainWnd.xml")) state.SkipWithError("layout did not build");
    benchmark::DoNotOptimize(renderer.Paint());
  }
}
BENCHMARK(OpenBuildAndPaintFirstPage)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond);

// Build and first paint with the skin already open: the images decoded (and
// brought to the scale's density) and the page painted.
void BuildAndPaintFirstPage(benchmark::State& state) {
  for (auto _ : state) {
    SkinRender::CSkinRenderer renderer(OpenedSkin());
    renderer.SetScale(Scale(state));
    renderer.Build(L"MainWnd.xml");
    benchmark::DoNotOptimize(renderer.Paint());
  }
}
BENCHMARK(BuildAndPaintFirstPage)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond);

void BuildMainWnd(benchmark::State& state) {
  for (auto _ : state) {
    SkinRender::CSkinRenderer renderer(OpenedSkin());
    benchmark::DoNotOptimize(renderer.Build(L"MainWnd.xml"));
  }
}
BENCHMARK(BuildMainWnd)->Unit(benchmark::kMillisecond);

// Repainting the whole first page once its images are decoded.
void RepaintFirstPage(benchmark::State& state) {
  SkinRender::CSkinRenderer renderer(OpenedSkin());
  renderer.SetScale(Scale(state));
  renderer.Build(L"MainWnd.xml");
  renderer.Paint();
  for (auto _ : state) benchmark::DoNotOptimize(renderer.Paint());
}
BENCHMARK(RepaintFirstPage)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond);

// One animation tick: the next frame becomes the background image and only
// the animation's 200x200 rectangle is repainted.
void AnimationFrame(benchmark::State& state) {
  SkinRender::CSkinRenderer renderer(OpenedSkin());
  renderer.SetScale(Scale(state));
  renderer.Build(L"MainWnd.xml");
  renderer.SelectPage(2);
  cairo_surface_t* surface = renderer.Paint();
  SkinUI::CControlUI* animation = renderer.Manager().FindControl(L"progressAnLb");
  wchar_t name[64];
  int frame = 0;
  std::size_t area = 0;
  for (auto _ : state) {
    swprintf(name, 64, L"res\\mainWnd\\installBtnAnimate\\%.3d.png", frame);
    frame = (frame + 1) % 25;
    animation->SetBkImage(name);
    for (const SkinUI::Rect& rc : renderer.Manager().PaintDirty(surface)) area = rc.Width() * rc.Height();
  }
  state.counters["area_px"] = static_cast<double>(area);
}
BENCHMARK(AnimationFrame)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMicrosecond);

// The pointer entering and leaving "一键安装": each change repaints only the
// button's rectangle.
void HotRepaint(benchmark::State& state) {
  SkinRender::CSkinRenderer renderer(OpenedSkin());
  renderer.SetScale(Scale(state));
  renderer.Build(L"MainWnd.xml");
  cairo_surface_t* surface = renderer.Paint();
  SkinUI::CWindowManager& manager = renderer.Manager();
  const SkinUI::Rect button = manager.FindControl(L"defaultInstallBtn")->GetPos();
  const SkinUI::Point inside{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  bool hot = false;
  std::size_t area = 0;
  for (auto _ : state) {
    hot = !hot;
    manager.OnMouseMove(hot ? inside : SkinUI::Point{5, 390});
    area = 0;
    for (const SkinUI::Rect& rc : manager.PaintDirty(surface)) area += rc.Width() * rc.Height();
  }
  state.counters["area_px"] = static_cast<double>(area);
  state.counters["window_px"] = 600.0 * 400.0;
}
BENCHMARK(HotRepaint)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
