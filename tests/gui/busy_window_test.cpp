#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>
#include <sstream>

#include "fixture_files.h"
#include "image/bmp_writer.h"
#include "image/png_writer.h"
#include "main_window.h"
#include "scripted_dialogs_host.h"
#include "shell/control_catalog.h"
#include "synthetic_sun.h"

// Long work in the main window: its progress, its Cancel, and the window's input held back
// while it runs.

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// The desktop's Host, noting the progress the window's work reports and doing what a person
// would do meanwhile, before the window shows it.
class WatchingHost : public ScriptedDialogsHost {
public:
    using ScriptedDialogsHost::ScriptedDialogsHost;

    WorkAnswer progress(const WorkProgress& progress) override {
        reports.push_back(progress);
        if (meanwhile) {
            meanwhile(progress);
        }
        return QtHost::progress(progress);
    }

    std::vector<WorkProgress> reports;
    std::function<void(const WorkProgress&)> meanwhile;
};

// Everything of the window a load could change: every control, the caption and each bitmap.
std::string controlsText(const Controls& controls) {
    std::ostringstream text;
    text << controls.windowCaption() << '\n';
    for (const ControlDesign& design : mainWindowControls()) {
        text << design.name << " '" << controls.text(design.name) << "' "
             << controls.itemIndex(design.name) << ' ' << controls.checked(design.name) << ' '
             << controls.enabled(design.name) << '\n';
    }
    return text.str();
}

std::vector<Bitmap32> bitmapsOf(const WindowState& state) {
    return {state.ImageHigh,          state.ImageLow,
            state.HighLayerBitmap,    state.LowLayerBitmap,
            state.HighLayerBitmapBKP, state.HighLayerBitmapBKPOrig,
            state.LowLayerBitmapBKP,  state.LowLayerBitmapBKPOrig};
}

class BusyWindowTest : public ::testing::Test {
protected:
    BusyWindowTest() {
        qtHost.attach(&window);
        window.show();
    }

    QProgressDialog* workDialog() { return window.findChild<QProgressDialog*>("WorkProgress"); }

    fixtures::TempFolder home;
    std::vector<std::string> lines;
    ScriptedHost host{[this](const std::string& line) { lines.push_back(line); }};
    WatchingHost qtHost{host};
    MainWindow window{qtHost, home.path()};
};

// A person stops the sharpening of a load halfway: the window is as it was before the load,
// but for the one load a process has, which the decoding used up. Clicks on the window while
// it sharpened, on it or on its North Up dialog, went nowhere.
TEST_F(BusyWindowTest, ACancelledSharpeningLeavesTheWindowAsBeforeTheLoad) {
    const fixtures::SunScene scene = fixtures::smallStackedFrame(60, 50, 28.5, 24.2, 18);
    const fs::path source = home / "sun.tif";
    fixtures::writeGrayTiff(source, scene.width, scene.height, 16, fixtures::syntheticSun(scene));
    Controls& controls = window.controls();
    controls.setChecked("CheckBoxSharpen", true);
    controls.setText("EditSharpenLR", "1.5:10");
    const std::string controlsBefore = controlsText(controls);
    const std::vector<Bitmap32> bitmapsBefore = bitmapsOf(window.form().state());

    // The North Up dialog's controls run the window's handlers too.
    window.showNorthUpDialog();
    qtHost.meanwhile = [this](const WorkProgress& progress) {
        if (progress.done == 1) {
            QTest::mouseClick(window.control("TColorization"), Qt::LeftButton);
            QWidget* tick = window.control("CheckBoxNorthUp");
            QTest::mouseClick(tick, Qt::LeftButton, {}, QPoint(6, tick->height() / 2));
        }
        if (progress.done == 3) {
            ASSERT_NE(workDialog(), nullptr);
            workDialog()->cancel();
        }
    };
    host.queueDialog(source.string());
    QTest::mouseClick(window.control("ButtonLoadImage"), Qt::LeftButton);

    ASSERT_EQ(qtHost.reports.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const WorkProgress& report = qtHost.reports[static_cast<std::size_t>(i)];
        EXPECT_EQ(report.what, "Sharpening sun.tif");
        EXPECT_EQ(report.done, i + 1);
        EXPECT_EQ(report.total, 1 + 10) << "the guard and ten iterations";
        EXPECT_TRUE(report.cancellable);
    }
    EXPECT_EQ(lines, std::vector<std::string>{}) << "no handler ran inside the load";
    EXPECT_EQ(bitmapsOf(window.form().state()), bitmapsBefore);
    EXPECT_TRUE(window.form().state().SharpenedSource.empty());
    controls.setEnabled("ButtonLoadImage", true);
    controls.setEnabled("StartClick", false);
    EXPECT_EQ(controlsText(controls), controlsBefore);
    EXPECT_EQ(workDialog(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(fs::exists(home / "processed"));

    // The window answers again once the load is over.
    QTest::mouseClick(window.control("TColorization"), Qt::LeftButton);
    EXPECT_EQ(lines, std::vector<std::string>{
                         "message: There is no image to colour: load an image first."});
}

// The batch shows how far it has got, file by file, with no Cancel; its counter still ends
// where it always did, also when a file stops the batch.
TEST_F(BusyWindowTest, BatchColorizeReportsEachFileAndCountsAsBefore) {
    Bitmap32 strip(2, 256);
    for (int level = 0; level < 256; ++level) {
        const auto grey = static_cast<std::uint8_t>(level);
        strip.setPixel(0, 255 - level, color32(255, grey, grey, grey));
        strip.setPixel(1, 255 - level, color32(255, grey, grey, grey));
    }
    fixtures::writeBytes(home / "HalphaPaletteBright.bmp", encodeBmp(strip));
    struct Case {
        const char* name;
        std::vector<std::string> broken;
        const char* counted;
        std::vector<int> reported;
        const char* says;
    };
    const Case cases[] = {
        {"every file coloured",
         {},
         "3",
         {0, 1, 2, 3},
         "message: Batch colorization completed "
         "successfully."},
        {"the second file unreadable", {"b.png"}, "1", {0, 1}, "error: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fixtures::TempFolder folder;
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            if (std::find(c.broken.begin(), c.broken.end(), name) != c.broken.end()) {
                fixtures::writeBytes(folder / name, {0x89, 'P', 'N', 'G'});
            } else {
                fixtures::writeBytes(folder / name, encodePngByContent(Bitmap32::gray(8, 6, 255)));
            }
        }
        lines.clear();
        qtHost.reports.clear();
        qtHost.meanwhile = [this](const WorkProgress& progress) {
            if (progress.done > 0) {
                ASSERT_NE(workDialog(), nullptr);
                EXPECT_EQ(workDialog()->findChild<QPushButton*>(), nullptr) << "no Cancel";
            }
            QTest::mouseClick(window.control("TColorization"), Qt::LeftButton);
        };
        host.queueDialog(folder.path().string());
        QTest::mouseClick(window.control("PanelLoadDir"), Qt::LeftButton);

        std::vector<int> reported;
        for (const WorkProgress& report : qtHost.reports) {
            reported.push_back(report.done);
            EXPECT_EQ(report.total, 3);
            EXPECT_FALSE(report.cancellable);
        }
        EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(window.controls().text("PanelCountColorize"), c.counted);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with(c.says)) << lines[0];
        EXPECT_EQ(workDialog(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

}  // namespace
}  // namespace pyrelume
