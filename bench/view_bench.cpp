// Drawing a 4096 x 4096 frame in an image view of the window's size, as each command's
// repaint does: pixel for pixel, fitted and at 300 % after a command that changed the picture
// (a fitted view then makes its reduction anew), and fitted after one that left it.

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

void drawView(benchmark::State& state, double zoom, bool pictureChanges) {
    Bitmap32 picture = frame();
    picture.row(0);  // its own pixels from here on, so that a touch below copies nothing
    ImageView view(picture, ImageView::Sizing::FollowBitmap, nullptr);
    view.setZoom(zoom);
    QImage target(734, 734, QImage::Format_RGB32);
    for (auto _ : state) {
        if (pictureChanges) {
            picture.row(0);  // as a command that writes the picture
        }
        view.bitmapChanged();  // as after every command
        view.render(&target, QPoint(), QRegion(0, 0, 734, 734));
        benchmark::DoNotOptimize(target.constBits());
    }
}

constexpr double kFitted = 734.0 / 4096;

void BM_ViewPixelForPixel(benchmark::State& state) {
    drawView(state, 1.0, true);
}
void BM_ViewFitted(benchmark::State& state) {
    drawView(state, kFitted, true);
}
void BM_ViewFittedUnchanged(benchmark::State& state) {
    drawView(state, kFitted, false);
}
void BM_ViewZoomedIn(benchmark::State& state) {
    drawView(state, 3.0, true);
}
BENCHMARK(BM_ViewPixelForPixel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewFitted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewFittedUnchanged)->Unit(benchmark::kMillisecond);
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
