/*
 * Drives the main window through its real widgets by clicks, keys, drops and scrolling, then
 * checks both the widgets and the state behind them. A scripted host stands in for the desktop: a
 * test queues the answer to a file or folder dialog before the click that asks for it, and each
 * message, error or opened folder comes back as a text line. Pictures are synthetic frames written
 * into a temporary home folder, which also holds the settings file and the results. A test that
 * loads a picture sets the camera bits first where they matter, since a load locks the intake
 * controls.
 */
#include "main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <fstream>

#include "fixture_files.h"
#include "image/atomic_file.h"
#include "image/png_writer.h"
#include "image_view.h"
#include "qt_host.h"
#include "scripted_dialogs_host.h"
#include "shell/controls.h"
#include "synthetic_sun.h"
#include "viewer_window.h"

namespace pyrelume {
namespace {

// The members are built in the order they are declared and destroyed in reverse. The window
// therefore comes last: it is built on a ready host and home folder, and is gone before either of
// them.
class MainWindowTest : public ::testing::Test {
protected:
    // The host and the window need each other. The window takes the host in its constructor, so
    // the host can be told of the window only here, once both exist.
    MainWindowTest() { qtHost.attach(&window); }

    fixtures::TempFolder home;
    std::vector<std::string> lines;
    // The callback writes into lines, which is declared above and so outlives the host that calls
    // it.
    ScriptedHost host{[this](const std::string& line) { lines.push_back(line); }};
    ScriptedDialogsHost qtHost{host};
    MainWindow window{qtHost, home.path()};
};

TEST_F(MainWindowTest, OpensWithTheIntakeControlsInTheirStartState) {
    window.show();
    EXPECT_EQ(window.windowTitle(), "Pyrelume V1.41");
    EXPECT_EQ(window.size(), QSize(1525, 904));
    EXPECT_EQ(window.pos(), QPoint(245, 32));
    // Resizable down to what a 1366 x 768 screen holds, also at twice the usual scale.
    EXPECT_LE(window.minimumSize().width(), 1366 / 2);
    EXPECT_LE(window.minimumSize().height(), 768 / 2);
    EXPECT_GT(window.maximumSize().width(), 1525);

    const auto* load = window.findChild<QPushButton*>("ButtonLoadImage");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->text(), "Load Image");
    EXPECT_EQ(load->geometry(), QRect(546, 8, 144, 25));
    EXPECT_TRUE(load->isEnabled());
    EXPECT_FALSE(window.findChild<QPushButton*>("StartClick")->isEnabled());
    EXPECT_FALSE(window.findChild<QPushButton*>("LoadProms")->isEnabled());
    EXPECT_EQ(window.findChild<QLineEdit*>("CameraBit")->text(), "14");
    EXPECT_TRUE(window.findChild<QCheckBox*>("CheckBoxGaussian")->isChecked());

    const auto* savings = window.findChild<QGroupBox*>("RadioGroupSavings");
    const auto items = savings->findChildren<QRadioButton*>();
    // Stops the test here if the group holds fewer buttons, as the checks below index into the
    // list.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), "JPG && PNG");  // Qt shows a doubled '&' as one
    EXPECT_TRUE(items[1]->isChecked());
}

// Follows one value from the keyboard to the picture: the typed camera bits reach their handler
// when the edit loses focus, and the load then fills both views and locks the intake controls.
TEST_F(MainWindowTest, TypedValuesReachTheHandlersAndLoadingFillsBothViews) {
    window.show();
    window.activateWindow();
    // Focus events arrive only in an active window, and the edit's handler below depends on losing
    // focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto source = home / "sun.tif";
    fixtures::writeGrayTiff(source, 40, 30, 8, std::vector<std::uint16_t>(40 * 30, 77));

    auto* cameraBit = window.findChild<QLineEdit*>("CameraBit");
    cameraBit->setFocus();
    // Without the selection the typed 8 would join the starting 14 instead of replacing it.
    cameraBit->selectAll();
    QTest::keyClicks(cameraBit, "8");
    window.findChild<QRadioButton*>()->setFocus();  // leaving the edit runs its handler
    EXPECT_TRUE(window.findChild<QPushButton*>("LoadProms")->isEnabled());

    host.queueDialog(source.string());
    QTest::mouseClick(window.findChild<QPushButton*>("ButtonLoadImage"), Qt::LeftButton);

    ImageView& left = window.view(View::Left);
    ImageView& right = window.view(View::Right);
    EXPECT_EQ(left.size(), QSize(40, 30));
    EXPECT_EQ(right.size(), QSize(40, 30));
    // The frame's value of 77 appears in all three colour channels, with an alpha of 0.
    EXPECT_EQ(left.bitmap().pixel(5, 5), color32(0, 77, 77, 77));
    EXPECT_EQ(right.bitmap(), left.bitmap());
    // Compares what is painted, not what is stored: the bitmap's alpha is 0, yet the grey must
    // show at full strength on the screen.
    EXPECT_EQ(left.grab().toImage().pixel(5, 5), qRgb(77, 77, 77));

    for (const char* name :
         {"ButtonLoadImage", "CameraBit", "BG", "RadioGroup1", "CheckBoxGaussian"}) {
        EXPECT_FALSE(window.control(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(window.control("StartClick")->isEnabled());
    // The fourth button has to be the checked one even though the group has just been disabled.
    EXPECT_TRUE(
        window.findChild<QGroupBox*>("RadioGroup1")->findChildren<QRadioButton*>()[3]->isChecked());
    EXPECT_TRUE(window.windowTitle().endsWith("   Processing : " +
                                              QString::fromStdString(source.string())));
}

// A person ticks "Sharpen", types the settings and loads: the left view shows the sharpened
// frame, which another window loading the frame unsharpened does not.
TEST_F(MainWindowTest, SharpeningTypedInTheWindowAppliesAtLoad) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const fixtures::SunScene scene = fixtures::smallStackedFrame(60, 50, 28.5, 24.2, 18);
    const auto source = home / "sun.tif";
    fixtures::writeGrayTiff(source, scene.width, scene.height, 16, fixtures::syntheticSun(scene));

    auto* sharpen = window.findChild<QCheckBox*>("CheckBoxSharpen");
    ASSERT_NE(sharpen, nullptr);
    EXPECT_FALSE(sharpen->isChecked());
    // A check box answers clicks on its tick and label, not over its whole width, so the click
    // aims 6 pixels from the left edge, halfway down. The centre of a wide box could miss.
    QTest::mouseClick(sharpen, Qt::LeftButton, {}, QPoint(6, sharpen->height() / 2));
    EXPECT_TRUE(sharpen->isChecked());
    // The first pair is spelled out to give the list its element type, which lets the second be a
    // bare pair of braces.
    for (const auto& [name, text] :
         {std::pair{"EditSharpenLR", "1.5:10"}, {"EditSharpenUnsharp", "1:0.5:0.05"}}) {
        auto* edit = window.findChild<QLineEdit*>(name);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    host.queueDialog(source.string());
    QTest::mouseClick(window.findChild<QPushButton*>("ButtonLoadImage"), Qt::LeftButton);
    // Kept as a copy to compare with the second window's picture at the end.
    const Bitmap32 sharpened = window.view(View::Left).bitmap();
    // A failed load would leave no picture of this width, and the comparison at the end would then
    // prove nothing.
    ASSERT_EQ(sharpened.width(), scene.width);
    for (const char* name : {"CheckBoxSharpen", "EditSharpenLR", "EditSharpenUnsharp"}) {
        EXPECT_FALSE(window.control(name)->isEnabled()) << name;
    }

    // The second window gets a home of its own because the sharpening settings are kept in the
    // home folder's settings file; sharing it could turn sharpening on here too. It also needs its
    // own host, attached by hand as the fixture does.
    fixtures::TempFolder otherHome;
    ScriptedHost otherScript{[](const std::string&) {}};
    ScriptedDialogsHost otherHost{otherScript};
    MainWindow plain{otherHost, otherHome.path()};
    otherHost.attach(&plain);
    otherScript.queueDialog(source.string());
    QTest::mouseClick(plain.findChild<QPushButton*>("ButtonLoadImage"), Qt::LeftButton);
    ASSERT_EQ(plain.view(View::Left).bitmap().width(), scene.width);
    EXPECT_NE(plain.view(View::Left).bitmap(), sharpened);
}

// The queued file is not created, so the load has to fail. The failure must arrive as exactly one
// message line.
TEST_F(MainWindowTest, LoadErrorsShowInAMessageBox) {
    window.controls().setText("CameraBit", "12");
    host.queueDialog((home / "missing.png").string());
    QTest::mouseClick(window.findChild<QPushButton*>("ButtonLoadImage"), Qt::LeftButton);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("message: Error when loading image! ")) << lines[0];
}

// Holds the live window against the catalog of designed controls: place, enabled state, font size
// and caption, one control at a time.
TEST_F(MainWindowTest, EveryControlStandsAtItsPlaceWithItsCaption) {
    for (const ControlDesign& design : mainWindowControls()) {
        const QWidget* widget = window.findChild<QWidget*>(QString::fromStdString(design.name));
        ASSERT_NE(widget, nullptr) << design.name;
        // The North Up dialog lays its controls out by itself.
        if (design.place == ControlPlace::Band) {
            const ControlRect& r = design.bounds;
            EXPECT_EQ(widget->geometry(), QRect(r.left, r.top, r.width, r.height)) << design.name;
        }
        // Before a load just these two controls are disabled, since each waits for something else
        // to happen first.
        EXPECT_EQ(widget->isEnabled(), design.name != "StartClick" && design.name != "LoadProms")
            << design.name;
        EXPECT_EQ(widget->font().pixelSize(), design.fontPixels) << design.name;
        // Stays empty for a widget that is none of the four kinds below, so such a control fails
        // the comparison unless its expected text is empty too.
        QString caption;
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            // Qt takes a single ampersand in a button's text as a shortcut mark, so the button
            // holds it doubled while the catalog holds it once.
            caption = button->text().replace("&&", "&");
        } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            caption = label->text();
        } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
            caption = group->title();
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            caption = edit->text();
        }
        // A dialog shows its fuller caption for the designed one.
        const std::string& shown = design.dialogCaption.empty()
                                       ? window.controls().text(design.name)
                                       : design.dialogCaption;
        EXPECT_EQ(caption.toStdString(), shown) << design.name;
        // This panel's text is not held to its designed caption, but it still went through the
        // comparison with the widget above.
        if (design.name != "PanelDefaultDir") {
            EXPECT_EQ(window.controls().text(design.name), design.caption) << design.name;
        }
    }
    // Reading the text as a property works without knowing the widget's class.
    EXPECT_EQ(window.control("CopyUndo")->property("text").toString(),
              "Undo  All.\n\nIf Stretch,\nonly \npartial ...");
    // With no focus policy, a click on the panel leaves the focus where it was and Tab passes it
    // by.
    EXPECT_EQ(window.control("PanelFit")->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    // Zoom buttons and the band's scroll bar come only when needed: at rest at its design size
    // the window holds its designed widgets alone.
    EXPECT_EQ(window.findChild<QScrollBar*>("BandScrollBar"), nullptr);
    EXPECT_EQ(window.findChild<QWidget*>("ImageHighZoom"), nullptr);
}

// Checks the catalog's rectangles, not the live widgets. Starting the inner loop at i + 1 takes
// each pair once and spares a control from being compared with itself. Controls that merely touch
// pass: one covering columns 0 to 9 does not intersect one that starts at 10.
TEST_F(MainWindowTest, NoControlOverlapsAnother) {
    const auto controls = mainWindowControls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const ControlRect& a = controls[i].bounds;
            const ControlRect& b = controls[j].bounds;
            EXPECT_FALSE(QRect(a.left, a.top, a.width, a.height)
                             .intersects(QRect(b.left, b.top, b.width, b.height)))
                << controls[i].name << " and " << controls[j].name;
        }
    }
}

TEST_F(MainWindowTest, SeamlessBoxIsStoredAndInsertUsesIt) {
    window.show();
    fixtures::SunScene scene{240, 200, 120, 100, 80, 5};
    scene.seeingSigma = 2.5;
    fixtures::writeGrayTiff(home / "sun.tif", 240, 200, 16, fixtures::syntheticSun(scene));
    window.controls().setText("CameraBit", "12");
    host.queueDialog((home / "sun.tif").string());
    QTest::mouseClick(window.control("ButtonLoadImage"), Qt::LeftButton);
    auto* box = qobject_cast<QCheckBox*>(window.control("CheckBoxSeamless"));
    ASSERT_NE(box, nullptr);
    // Clicking, unlike setting the state through the controls, goes the way a person's click does,
    // including the handler that stores the setting.
    box->click();
    EXPECT_TRUE(window.controls().checked("CheckBoxSeamless"));
    // Read while the window is still open, so the setting has to be on disk as soon as the box is
    // clicked, not when the window closes.
    std::ifstream ini(home / "pyrelume.ini");
    const std::string settings{std::istreambuf_iterator<char>(ini), {}};
    EXPECT_NE(settings.find("CheckBoxSeamless=1"), std::string::npos);

    // The limb is found before the copy to the other view, and its quality text shows that the
    // search gave a result.
    QTest::mouseClick(window.control("PanelAutoLimb"), Qt::LeftButton);
    EXPECT_NE(window.controls().text("PanelLimbQuality").find("RMS "), std::string::npos);
    window.controls().setText("EditSuffix", "");
    QTest::mouseClick(window.control("ButtonCopyHighToLow"), Qt::LeftButton);
    EXPECT_TRUE(std::filesystem::exists(home / "processed" / "BlendedVersion.jpg"));
    EXPECT_EQ(window.view(View::Right).bitmap(), window.form().state().ImageLow);
    EXPECT_FALSE(window.form().state().Composite16.empty());
}

TEST_F(MainWindowTest, BackgroundIsTheGradientBehindEverything) {
    window.show();
    // The grab paints the child widgets as well, so the pixel tested below has to lie where no
    // control covers the gradient.
    const QImage shot = window.grab().toImage();
    EXPECT_EQ(shot.pixel(1000, 5), qRgb(126, 170, 170));
    EXPECT_EQ(window.findChild<QWidget*>("Image321")->geometry(), QRect(0, 0, 1525, 904));
    // Qt paints sibling widgets in the order of the parent's children, so the first one lies
    // beneath the rest.
    EXPECT_EQ(window.children().indexOf(window.findChild<QWidget*>("Image321")), 0)
        << "lowest in the stacking order";
}

TEST_F(MainWindowTest, RightViewFollowsTheLeftUnlessDesynchronised) {
    window.show();
    const auto source = home / "big.tif";
    // The frame is larger than the view in both directions, which gives the scroll bars a range to
    // move in.
    fixtures::writeGrayTiff(source, 2000, 1500, 8, std::vector<std::uint16_t>(2000 * 1500, 50));
    window.controls().setText("CameraBit", "8");
    host.queueDialog(source.string());
    QTest::mouseClick(window.control("ButtonLoadImage"), Qt::LeftButton);

    QScrollArea& left = window.scrollBox(View::Left);
    QScrollArea& right = window.scrollBox(View::Right);
    EXPECT_EQ(left.horizontalScrollBar()->value(), 0);
    EXPECT_FALSE(right.horizontalScrollBar()->isVisible());
    left.horizontalScrollBar()->setValue(300);
    left.verticalScrollBar()->setValue(200);
    // The right view is given time in the event loop to follow; its position is not expected to
    // change within the call that scrolls the left.
    QTest::qWait(120);
    EXPECT_EQ(right.horizontalScrollBar()->value(), 300);
    EXPECT_EQ(right.verticalScrollBar()->value(), 200);

    window.controls().setChecked("CheckBoxDesync", true);
    left.horizontalScrollBar()->setValue(500);
    QTest::qWait(120);
    EXPECT_EQ(right.horizontalScrollBar()->value(), 300);
    // Clearing the tick is enough to bring the right view from 300 to the left's 500, with no
    // further scrolling.
    window.controls().setChecked("CheckBoxDesync", false);
    QTest::qWait(120);
    EXPECT_EQ(right.horizontalScrollBar()->value(), 500);

    left.horizontalScrollBar()->setValue(left.horizontalScrollBar()->maximum());
    QTest::qWait(120);
    // Compared with the right bar's own maximum, which need not equal the left's because the right
    // view's bar is hidden.
    EXPECT_EQ(right.horizontalScrollBar()->value(), right.horizontalScrollBar()->maximum());
}

TEST_F(MainWindowTest, FitShowsTheViewerWhichFollowsItsSize) {
    window.show();
    // With no picture loaded, Fit reports an error and must leave the viewer hidden.
    QTest::mouseClick(window.control("PanelFit"), Qt::LeftButton);
    EXPECT_EQ(lines, std::vector<std::string>{"error: Range check error"});
    EXPECT_FALSE(window.viewer().isVisible());

    const auto source = home / "small.tif";
    fixtures::writeGrayTiff(source, 100, 100, 8, std::vector<std::uint16_t>(100 * 100, 50));
    window.controls().setText("CameraBit", "8");
    host.queueDialog(source.string());
    QTest::mouseClick(window.control("ButtonLoadImage"), Qt::LeftButton);
    QTest::mouseClick(window.control("PanelFit"), Qt::LeftButton);
    ASSERT_TRUE(window.viewer().isVisible());
    EXPECT_EQ(window.viewer().windowTitle(), "Full Image (Fit)");
    // The square frame of 100 pixels grows by the smaller of 1326 / 100 and 863 / 100, that is
    // 8.63, so the viewer's height sets the width of 863.
    EXPECT_EQ(window.viewer().DebugImage().bitmap().width(), 863);
    EXPECT_EQ(window.viewer().DebugImage().size(), QSize(1326, 863));

    window.viewer().close();
    // Resized while closed, so the next Fit has to pick up the new size: the smaller of 400 / 100
    // and 300 / 100 is 3, giving a width of 300.
    window.viewer().resize(400, 300);
    QTest::mouseClick(window.control("PanelFit"), Qt::LeftButton);
    EXPECT_TRUE(window.viewer().isVisible());
    EXPECT_EQ(window.viewer().DebugImage().size(), QSize(400, 300));
    EXPECT_EQ(window.viewer().DebugImage().bitmap().width(), 300);
}

TEST_F(MainWindowTest, TabMovesThroughTheControlsInTheirOrder) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(QApplication::focusWidget(), window.control("ButtonLoadImage"));
    for (const char* next : {"CameraBit", "BG", "ButtonCopyHighToLow", "CopyUndo", "ButtonMove"}) {
        // The key goes to whichever widget has the focus, so each step starts where the one before
        // ended and a wrong stop shows at the first name that differs.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), window.control(next)) << next;
    }
}

TEST_F(MainWindowTest, MouseOnTheViewsMarksTheLimbAndPastesPlanets) {
    window.show();
    const fixtures::SunScene scene{240, 200, 120, 100, 80, 5};
    fixtures::writeGrayTiff(home / "sun.tif", 240, 200, 16, fixtures::syntheticSun(scene));
    // An opaque blue square, a colour the grey frame does not contain, so one pixel tells whether
    // it was pasted.
    Bitmap32 earth(20, 20, color32(255, 0, 0, 255));
    writeFileAtomically((home / "Earth.PNG").string(), encodePng(earth, PngChannels::Rgba));
    window.controls().setText("CameraBit", "12");
    host.queueDialog((home / "sun.tif").string());
    QTest::mouseClick(window.control("ButtonLoadImage"), Qt::LeftButton);

    ImageView& left = window.view(View::Left);
    // The points lie on the left, top and right of the disk centred at (120, 100), each 80 pixels
    // away: 120 - 40, 100 - 20 and 200 - 120. Hence the radius of 80 expected below.
    for (const QPoint at : {QPoint(40, 100), QPoint(120, 20), QPoint(200, 100)}) {
        QTest::mouseClick(&left, Qt::LeftButton, Qt::NoModifier, at);
    }
    EXPECT_TRUE(window.form().state().CircleDrawn);
    EXPECT_EQ(window.form().state().CircleRadius, 80);
    // One pixel inside the limb's left edge at x = 40, where the marking must have changed the
    // grey to green.
    EXPECT_EQ(left.bitmap().pixel(41, 100), color32(0, 0, 128, 0));

    ImageView& right = window.view(View::Right);
    // A plain click must not paste; the same click with Shift held puts the planet under the
    // pointer.
    QTest::mouseClick(&right, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_NE(right.bitmap().pixel(50, 50), color32(255, 0, 0, 255));
    QTest::mouseClick(&right, Qt::LeftButton, Qt::ShiftModifier, QPoint(50, 50));
    EXPECT_EQ(right.bitmap().pixel(50, 50), color32(255, 0, 0, 255));
}

TEST_F(MainWindowTest, ADroppedFileLoadsThroughTheLoadCommandWithItsChecks) {
    window.show();
    // Sends the drop only if the window accepted the drag, as a desktop would. The events merely
    // point at the data, which is fine because sendEvent returns after they are handled. The
    // result tells whether the drag was accepted, not whether the file loaded.
    const auto drop = [this](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(400, 400), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        if (enter.isAccepted()) {
            QDropEvent dropped(QPointF(400, 400), Qt::CopyAction, &data, Qt::LeftButton,
                               Qt::NoModifier);
            QApplication::sendEvent(&window, &dropped);
        }
        return enter.isAccepted();
    };
    const auto source = home / "sun.tif";
    fixtures::writeGrayTiff(source, 40, 30, 8, std::vector<std::uint16_t>(40 * 30, 77));
    const QUrl sourceUrl = QUrl::fromLocalFile(QString::fromStdString(source.string()));
    window.controls().setText("CameraBit", "8");

    EXPECT_FALSE(drop({sourceUrl, sourceUrl})) << "one picture at a time";
    EXPECT_FALSE(drop({QUrl("https://example.org/sun.tif")}));
    // The drag is accepted although the file does not exist and its type is not taken; the refusal
    // comes from the load command, as a message naming the extension.
    ASSERT_TRUE(drop({QUrl::fromLocalFile(QString::fromStdString((home / "sun.jpg").string()))}));
    EXPECT_EQ(lines, std::vector<std::string>{"message: Aborted ... .jpg"});

    ASSERT_TRUE(drop({sourceUrl}));
    EXPECT_EQ(window.view(View::Left).size(), QSize(40, 30));
    EXPECT_TRUE(window.windowTitle().endsWith(QString::fromStdString(source.string())));
    EXPECT_FALSE(drop({sourceUrl})) << "once loaded, only Start! leads to the next picture";

    // The dialog is back in charge after a drop.
    host.queueDialog((home / "picked.png").string());
    // The earlier load disabled the button, and a disabled button ignores clicks.
    window.controls().setEnabled("ButtonLoadImage", true);
    lines.clear();
    QTest::mouseClick(window.control("ButtonLoadImage"), Qt::LeftButton);
    ASSERT_EQ(lines.size(), 1u);
    // The queued file does not exist either, so the message about it shows that the path came from
    // the dialog and not from the last drop.
    EXPECT_NE(lines[0].find("picked.png"), std::string::npos) << lines[0];
}

TEST_F(MainWindowTest, PanelsActAsButtons) {
    window.show();
    host.queueDialog("/data/sun/processed");
    QTest::mouseClick(window.control("PanelOpenSave"), Qt::LeftButton);
    QTest::mouseClick(window.control("PanelDefaultDir"), Qt::LeftButton);
    // The two clicks together leave a single line, which names the folder queued as the dialog's
    // answer.
    EXPECT_EQ(lines, std::vector<std::string>{"folder-opened: /data/sun/processed"});
}

}  // namespace
}  // namespace pyrelume
