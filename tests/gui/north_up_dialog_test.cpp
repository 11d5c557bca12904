// The North Up dialog: the window's own North Up controls at a readable size, opened from a
// small button of the band.

#include "north_up_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <fstream>
#include <iterator>

#include "fixture_files.h"
#include "main_window.h"
#include "scripted_dialogs_host.h"
#include "synthetic_sun.h"

namespace pyrelume {
namespace {

class NorthUpDialogTest : public ::testing::Test {
protected:
    NorthUpDialogTest() {
        qtHost.attach(&window);
        window.show();
    }

    QWidget& opener() const { return *window.findChild<QWidget*>("ButtonNorthUp"); }

    std::string storedSettings() const {
        std::ifstream in(home.path() / "pyrelume.ini");
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fixtures::TempFolder home;
    ScriptedHost host{[](const std::string&) {}};
    ScriptedDialogsHost qtHost{host};
    MainWindow window{qtHost, home.path()};
};

TEST_F(NorthUpDialogTest, TheBandsOpenerOpensTheDialogHoldingTheNorthUpControls) {
    EXPECT_EQ(opener().geometry(), QRect(1297, 133, 35, 22));
    for (const ControlDesign& design : mainWindowControls()) {
        const ControlRect& r = design.bounds;
        EXPECT_FALSE(opener().geometry().intersects(QRect(r.left, r.top, r.width, r.height)))
            << design.name;
    }
    auto* dialog = window.findChild<NorthUpDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible());

    QTest::mouseClick(&opener(), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "North Up");
    EXPECT_FALSE(dialog->isModal());
    for (const ControlDesign& design : mainWindowControls()) {
        const bool inDialog = design.place == ControlPlace::NorthUpDialog;
        EXPECT_EQ(window.control(design.name)->window(),
                  inDialog ? static_cast<QWidget*>(dialog) : &window)
            << design.name;
    }
    EXPECT_EQ(window.findChild<QCheckBox*>("CheckBoxNorthUp")->text(), "North Up");
    EXPECT_EQ(window.findChild<QLabel*>("PanelCameraAngle")->text(), "Camera angle (\u00b0):");
    // The labels are the band's texts to a session script all the same.
    EXPECT_EQ(window.controls().text("PanelCameraAngle"), "Cam");
    EXPECT_EQ(window.controls().text("CheckBoxNorthUp"), "N\u2191");
}

// What a person does in the dialog is what a script does to the shell's controls, handlers and
// stored settings included; what the program sets shows in the dialog.
TEST_F(NorthUpDialogTest, ItsWidgetsAreTheShellsControls) {
    // An edit is left, and its handler run, as the focus moves within the active dialog.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.showNorthUpDialog()));
    auto* tick = window.findChild<QCheckBox*>("CheckBoxNorthUp");
    QTest::mouseClick(tick, Qt::LeftButton, {}, QPoint(6, tick->height() / 2));
    EXPECT_TRUE(window.controls().checked("CheckBoxNorthUp"));
    EXPECT_NE(storedSettings().find("CheckBoxNorthUp="), std::string::npos) << storedSettings();

    auto* angle = window.findChild<QLineEdit*>("EditCameraAngle");
    angle->setFocus();
    angle->selectAll();
    QTest::keyClicks(angle, "25");
    EXPECT_EQ(window.controls().text("EditCameraAngle"), "25");
    window.findChild<QLineEdit*>("EditFlip")->setFocus();
    EXPECT_NE(storedSettings().find("EditCameraAngle=25"), std::string::npos) << storedSettings();

    window.controls().setText("EditFlip", "hv");
    EXPECT_EQ(window.findChild<QLineEdit*>("EditFlip")->text(), "hv");
    window.controls().setChecked("CheckBoxNorthUp", false);
    EXPECT_FALSE(tick->isChecked());
}

TEST_F(NorthUpDialogTest, TheCaptureTimeShowsWholeInTheDialogAndTheOpenersTip) {
    EXPECT_FALSE(opener().toolTip().isEmpty());
    fixtures::SunScene scene{160, 140, 80.4, 70.6, 50, 3};
    scene.cameraBits = 12;
    const auto frame = home.path() / "Sun_2024-08-05T09-40-30Z.tif";
    fixtures::writeGrayTiff(frame, scene.width, scene.height, 16, fixtures::syntheticSun(scene));
    window.controls().setText("CameraBit", "12");
    window.loadFile(frame.string());
    const QString line = QString::fromStdString(window.controls().text("PanelCaptureTime"));
    ASSERT_TRUE(line.startsWith("2024-08-05 09:40:30 UTC")) << line.toStdString();
    EXPECT_TRUE(line.contains("P +")) << line.toStdString();
    EXPECT_TRUE(opener().toolTip().endsWith("\n" + line)) << opener().toolTip().toStdString();

    window.showNorthUpDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.findChild<NorthUpDialog*>()));
    const auto* label = window.findChild<QLabel*>("PanelCaptureTime");
    EXPECT_EQ(label->text(), line);
    const QRect room = label->contentsRect();
    const QRect needed =
        label->fontMetrics().boundingRect(room.adjusted(0, 0, 0, 10000), Qt::TextWordWrap, line);
    EXPECT_LE(needed.width(), room.width());
    EXPECT_LE(needed.height(), room.height());
}

}  // namespace
}  // namespace pyrelume
