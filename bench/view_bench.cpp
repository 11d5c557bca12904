// Drawing a 4096 x 4096 frame in an image view of the window's size, as each command's
// repaint does: pixel for pixel, fitted (the reduction is made anew after every change of
// the picture), and at 300 %.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "image_view.h"
#include "synthetic_sun.h"

namespace {

using pyrelume::Bitmap32;
using pyrelume::ImageView;

const Bitmap32& frame() {
    static const Bitmap32 sun = pyrelume::fixtures::syntheticSunImage(
        {.width = 4096, .height = 4096, .centreX = 2048, .centreY = 2048, .radius = 1700});
    return sun;
}

void drawView(benchmark::State& state, double zoom) {
    ImageView view(frame(), ImageView::Sizing::FollowBitmap, nullptr);
    view.setZoom(zoom);
    QImage target(734, 734, QImage::Format_RGB32);
    for (auto _ : state) {
        view.bitmapChanged();  // as after every command
        view.render(&target, QPoint(), QRegion(0, 0, 734, 734));
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_ViewPixelForPixel(benchmark::State& state) {
    drawView(state, 1.0);
}
void BM_ViewFitted(benchmark::State& state) {
    drawView(state, 734.0 / 4096);
}
void BM_ViewZoomedIn(benchmark::State& state) {
    drawView(state, 3.0);
}
BENCHMARK(BM_ViewPixelForPixel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewFitted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewZoomedIn)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
