// The window at the scale factor this run was started with (QT_SCALE_FACTOR): ctest runs
// it at 1, 1.25, 1.5 and 2.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTest>

#include "control_dialog.h"
#include "fixture_files.h"
#include "main_window.h"
#include "scripted_dialogs_host.h"
#include "view_pair.h"
#include "zoom_bar.h"

namespace pyrelume {
namespace {

// Shows the window before each test body runs, so that the tests measure widgets that have been
// laid out at the scale in force.
class ScaleTest : public ::testing::Test {
protected:
    ScaleTest() {
        qtHost.attach(&window);
        window.show();
        // EXPECT is used because gtest's fatal assertions do not compile in a constructor; a
        // window that is not exposed is reported and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    fixtures::TempFolder home;
    ScriptedHost host{[](const std::string&) {}};
    ScriptedDialogsHost qtHost{host};
    MainWindow window{qtHost, home.path()};
};

// The room a caption needs in its widget, wrapped as the widget wraps it.
QSize neededFor(const QWidget& widget, const QString& text, int wrapWidth) {
    // The height of 10000 leaves the text free to grow downwards, so wrapWidth alone limits it. A
    // single word wider than wrapWidth makes the result wider than asked, which is what a caller's
    // width check catches.
    const QFontMetrics metrics(widget.font());
    return metrics
        .boundingRect(QRect(0, 0, wrapWidth, 10000), Qt::TextWordWrap | Qt::AlignCenter, text)
        .size();
}

TEST_F(ScaleTest, RunsAtTheScaleItWasStartedWith) {
    // A run started without the variable counts as scale 1.
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble();
    EXPECT_DOUBLE_EQ(window.devicePixelRatio(), scale);
    EXPECT_EQ(window.size(), QSize(1525, 904)) << "the design, in the program's own pixels";
    // The grab is in device pixels while size() is not: at 1.25 the expected picture is 1906 x
    // 1130, the width rounded from 1906.25.
    EXPECT_EQ(window.grab().size(), QSize(1525, 904) * scale);
}

// The text is wrapped at the label's own width, so a caption with too many words fails on height
// and one with too long a word fails on width.
void expectFits(const QLabel& label, const std::string& name) {
    const QRect room = label.contentsRect();
    const QSize needed = neededFor(label, label.text(), room.width());
    EXPECT_LE(needed.width(), room.width()) << name;
    // One line of the designed height may lose its leading, not its letters.
    EXPECT_LE(needed.height(), room.height() + 2) << name;
}

TEST_F(ScaleTest, EveryCaptionFitsItsControl) {
    // The dialogs' controls have their room once they have laid them out.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window.showNorthUpDialog()));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window.showFinishDialog()));
    // Each control is measured by the first branch that its type matches, and a control of another
    // kind passes unmeasured.
    for (const ControlDesign& design : mainWindowControls()) {
        const QWidget& widget = *window.control(design.name);
        const QRect room = widget.contentsRect();
        if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
            expectFits(*label, design.name);
        } else if (const auto* group = qobject_cast<const QGroupBox*>(&widget)) {
            for (const QRadioButton* item : group->findChildren<QRadioButton*>()) {
                const QStyle& style = *item->style();
                // A radio button draws its indicator and a gap before the caption, so both count
                // against the width of the item.
                const int indicator = style.pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                                      style.pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
                // Qt draws a doubled ampersand as one, so the text is measured with a single one.
                const QString text = item->text().replace("&&", "&");
                const std::string what = design.name + " " + text.toStdString();
                // An item's geometry is relative to its parent, so this comparison holds while the
                // items sit directly in the group.
                EXPECT_TRUE(room.contains(item->geometry())) << what;
                EXPECT_LE(indicator + item->fontMetrics().horizontalAdvance(text), item->width())
                    << what;
                EXPECT_LE(item->fontMetrics().height(), item->height()) << what;
            }
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
            // A wrap width of 10000 keeps the caption on one line, since a button does not wrap
            // its text.
            const QSize needed = neededFor(widget, button->text().replace("&&", "&"), 10000);
            EXPECT_LE(needed.width(), room.width()) << design.name;
            EXPECT_LE(needed.height(), room.height()) << design.name;
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(&widget)) {
            // A line edit scrolls long text sideways, so just the height of a line matters.
            EXPECT_LE(edit->fontMetrics().height(), room.height()) << design.name;
        }
    }
    // The band's openers of other windows, outside the catalog.
    for (const char* opener : {"ButtonNight", "ButtonNorthUp", "ButtonFinish"}) {
        // These openers are labels in spite of their names, so they are measured as wrapped text.
        expectFits(*window.findChild<QLabel*>(opener), opener);
    }
}

TEST_F(ScaleTest, TheZoomBarFitsSmallViews) {
    window.resize(560, 330);
    for (const View which : {View::Left, View::Right}) {
        QScrollArea& box = window.scrollBox(which);
        window.views().showZoomBriefly(which);
        auto* bar = box.findChild<ZoomBar*>();
        ASSERT_NE(bar, nullptr);
        // The viewport's geometry is in the coordinates of the box, as is the rectangle the bar is
        // checked against.
        bar->placeIn(box.viewport()->geometry());
        EXPECT_TRUE(box.rect().contains(bar->geometry())) << bar->width() << " in " << box.width();
    }
}

}  // namespace
}  // namespace pyrelume
