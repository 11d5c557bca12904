// The North Up and Finish dialogs: the window's own North Up and Finish controls at a readable
// size, each opened from a small button of the band.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <fstream>
#include <iterator>

#include "control_dialog.h"
#include "fixture_files.h"
#include "main_window.h"
#include "scripted_dialogs_host.h"
#include "synthetic_sun.h"

namespace pyrelume {
namespace {

// Drives a real, shown main window over scripted hosts and a temporary home folder, and checks its
// two small dialogs from three sides: the widgets, the controls() access that scripts use, and the
// settings file on disk. Input goes in through mouse and key events or through controls(), and
// each test then looks for the same value on the other sides. The members are built in declaration
// order, as the window needs the hosts and the folder; they are destroyed in reverse, so the
// window goes before the folder it stores into.
class ControlDialogTest : public ::testing::Test {
protected:
    ControlDialogTest() {
        qtHost.attach(&window);
        window.show();
    }

    QWidget& opener() const { return *window.findChild<QWidget*>("ButtonNorthUp"); }

    // Reads the file afresh on each call, so a test sees what is on disk at that moment. A missing
    // file gives an empty string, in which every search for a key fails.
    std::string storedSettings() const {
        std::ifstream in(home.path() / "pyrelume.ini");
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fixtures::TempFolder home;
    ScriptedHost host{[](const std::string&) {}};
    ScriptedDialogsHost qtHost{host};
    MainWindow window{qtHost, home.path()};
};

TEST_F(ControlDialogTest, TheBandsOpenersOpenTheDialogsHoldingTheirControls) {
    struct Dialog {
        const char* opener;
        QRect openerPlace;
        const char* name;
        const char* title;
        ControlPlace place;
    };
    const Dialog dialogs[] = {
        {"ButtonNorthUp", QRect(1297, 133, 35, 22), "NorthUpDialog", "North Up",
         ControlPlace::NorthUpDialog},
        {"ButtonFinish", QRect(844, 17, 24, 16), "FinishDialog", "Finish",
         ControlPlace::FinishDialog},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.name);
        QWidget& opener = *window.findChild<QWidget*>(d.opener);
        EXPECT_EQ(opener.geometry(), d.openerPlace);
        // The opener must keep clear of every control's design bounds, whatever its place.
        // QRect(1297, 133, 35, 22) covers x 1297 to 1331, so a control starting at 1332 passes and
        // one at 1331 on the same rows fails.
        for (const ControlDesign& design : mainWindowControls()) {
            const ControlRect& r = design.bounds;
            EXPECT_FALSE(opener.geometry().intersects(QRect(r.left, r.top, r.width, r.height)))
                << design.name;
        }
        // Looked up before the click: the dialog must already exist, hidden, as a descendant of
        // the window.
        auto* dialog = window.findChild<ControlDialog*>(d.name);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->isVisible());

        QTest::mouseClick(&opener, Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowTitle(), d.title);
        EXPECT_FALSE(dialog->isModal());
        // window() gives the top-level widget a control sits in. Controls belonging to the other
        // dialog match neither branch and are checked in that dialog's own round.
        for (const ControlDesign& design : mainWindowControls()) {
            if (design.place == d.place) {
                EXPECT_EQ(window.control(design.name)->window(), dialog) << design.name;
            } else if (design.place == ControlPlace::Band) {
                EXPECT_EQ(window.control(design.name)->window(), &window) << design.name;
            }
        }
    }
    EXPECT_EQ(window.findChild<QCheckBox*>("CheckBoxNorthUp")->text(), "North Up");
    EXPECT_EQ(window.findChild<QLabel*>("PanelCameraAngle")->text(), "Camera angle (\u00b0):");
    // The labels are the band's texts to a session script all the same.
    EXPECT_EQ(window.controls().text("PanelCameraAngle"), "Cam");
    EXPECT_EQ(window.controls().text("CheckBoxNorthUp"), "N\u2191");
}

// What a person does in the dialog is what a script does to the shell's controls, handlers and
// stored settings included; what the program sets shows in the dialog.
TEST_F(ControlDialogTest, ItsWidgetsAreTheShellsControls) {
    // An edit is left, and its handler run, as the focus moves within the active dialog.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.showNorthUpDialog()));
    auto* tick = window.findChild<QCheckBox*>("CheckBoxNorthUp");
    // The click is aimed near the left edge, at the box itself. The default is the widget's
    // centre, which in a wide check box can lie beyond the text, where a click does not toggle it.
    QTest::mouseClick(tick, Qt::LeftButton, {}, QPoint(6, tick->height() / 2));
    EXPECT_TRUE(window.controls().checked("CheckBoxNorthUp"));
    EXPECT_NE(storedSettings().find("CheckBoxNorthUp="), std::string::npos) << storedSettings();

    auto* angle = window.findChild<QLineEdit*>("EditCameraAngle");
    angle->setFocus();
    // Selecting everything makes the typed digits replace the old angle instead of being inserted
    // into it.
    angle->selectAll();
    QTest::keyClicks(angle, "25");
    EXPECT_EQ(window.controls().text("EditCameraAngle"), "25");
    // The typed text is visible to controls() at once, but storing it waits for the edit to lose
    // focus.
    window.findChild<QLineEdit*>("EditFlip")->setFocus();
    EXPECT_NE(storedSettings().find("EditCameraAngle=25"), std::string::npos) << storedSettings();

    window.controls().setText("EditFlip", "hv");
    EXPECT_EQ(window.findChild<QLineEdit*>("EditFlip")->text(), "hv");
    window.controls().setChecked("CheckBoxNorthUp", false);
    EXPECT_FALSE(tick->isChecked());
}

// The finish a person sets in its dialog is stored as compose's options are named, and read
// back by the next window.
TEST_F(ControlDialogTest, TheFinishDialogsControlsAreStored) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.showFinishDialog()));
    auto* flat = window.findChild<QCheckBox*>("CheckBoxFlatDisk");
    EXPECT_EQ(flat->text(), "Flat disk");
    QTest::mouseClick(flat, Qt::LeftButton, {}, QPoint(6, flat->height() / 2));
    EXPECT_TRUE(window.controls().checked("CheckBoxFlatDisk"));
    EXPECT_NE(storedSettings().find("CheckBoxFlatDisk=1"), std::string::npos) << storedSettings();

    auto* curve = window.findChild<QLineEdit*>("EditDiskCurve");
    curve->setFocus();
    // Nothing is selected first, so the stored value matches only if the edit starts out empty.
    QTest::keyClicks(curve, "0,0 0.4,0.5 1,1");
    window.findChild<QLineEdit*>("EditProminenceCurve")->setFocus();
    EXPECT_NE(storedSettings().find("EditDiskCurve=0,0 0.4,0.5 1,1"), std::string::npos)
        << storedSettings();

    ScriptedHost nextHost{[](const std::string&) {}};
    ScriptedDialogsHost nextQtHost{nextHost};
    // Opened on the same folder while the first window is still alive, so the values must come
    // from what was stored during editing, not from anything saved on closing.
    MainWindow next{nextQtHost, home.path()};
    EXPECT_TRUE(next.controls().checked("CheckBoxFlatDisk"));
    EXPECT_EQ(next.controls().text("EditDiskCurve"), "0,0 0.4,0.5 1,1");
}

TEST_F(ControlDialogTest, TheCaptureTimeShowsWholeInTheDialogAndTheOpenersTip) {
    EXPECT_FALSE(opener().toolTip().isEmpty());
    fixtures::SunScene scene{160, 140, 80.4, 70.6, 50, 3};
    scene.cameraBits = 12;
    const auto frame = home.path() / "Sun_2024-08-05T09-40-30Z.tif";
    fixtures::writeGrayTiff(frame, scene.width, scene.height, 16, fixtures::syntheticSun(scene));
    // Set before loading, to agree with the scene's 12 bits; the TIFF itself holds 16-bit samples.
    window.controls().setText("CameraBit", "12");
    window.loadFile(frame.string());
    const QString line = QString::fromStdString(window.controls().text("PanelCaptureTime"));
    // The test supplies the time only in the file name, where 09-40-30Z must come out as 09:40:30
    // UTC.
    ASSERT_TRUE(line.startsWith("2024-08-05 09:40:30 UTC")) << line.toStdString();
    EXPECT_TRUE(line.contains("P +")) << line.toStdString();
    EXPECT_TRUE(opener().toolTip().endsWith("\n" + line)) << opener().toolTip().toStdString();

    window.showNorthUpDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.findChild<ControlDialog*>("NorthUpDialog")));
    const auto* label = window.findChild<QLabel*>("PanelCaptureTime");
    EXPECT_EQ(label->text(), line);
    const QRect room = label->contentsRect();
    // Measures the wrapped text at the label's real width with 10000 pixels of extra height, so it
    // can grow past the label. In a room 30 high, three lines of 15 would measure 45 and fail; the
    // width check catches a word too long to wrap.
    const QRect needed =
        label->fontMetrics().boundingRect(room.adjusted(0, 0, 0, 10000), Qt::TextWordWrap, line);
    EXPECT_LE(needed.width(), room.width());
    EXPECT_LE(needed.height(), room.height());
}

}  // namespace
}  // namespace pyrelume
