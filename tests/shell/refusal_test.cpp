/*
 * Drives the form into commands that stop early, plus one load that reports news, and checks how
 * each message reaches the host. Each case runs its action on a form of its own, then looks for
 * the expected text among all messages and among the refusals.
 */
#include <gtest/gtest.h>

#include <functional>

#include "form_harness.h"

namespace pyrelume {
namespace {

using fixtures::FormHarness;

// A command that stops without doing its work says so through the Host as a refusal, which
// people still see as the same message box; news of work done is a plain message.
TEST(Refusals, AreTypedAndShownAsTheSameMessages) {
    const struct {
        const char* what;
        std::function<void(FormHarness&)> action;
        std::string message;
        bool refusal;
    } cases[] = {
        {"insert without a circle", [](FormHarness& f) { f.form.click("ButtonCopyHighToLow"); },
         "Undefined circle.", true},
        {"auto limb without an image", [](FormHarness& f) { f.form.PanelAutoLimbClick(); },
         "No solar disk found: load an image first.", true},
        {"colour without an image", [](FormHarness& f) { f.form.click("TColorization"); },
         "There is no image to colour: load an image first.", true},
        {"load of a JPEG", [](FormHarness& f) { f.load((f.home / "x.jpg").string()); },
         "Aborted ... .jpg", true},
        {"load with a bad camera dynamic",
         [](FormHarness& f) {
             // The dynamic is set before the load, which reads it. No x.png is written in this
             // case, so the complaint must come without a readable image.
             f.controls.setText("CameraBit", "9");
             f.load((f.home / "x.png").string());
         },
         "Invalid value for Camera Dynamic. Use only 8, 10, 12, 14 or 16.", true},
        {"load at 16 bits",
         [](FormHarness& f) {
             // Twelve equal samples fill the 4 x 3 frame, a real file this time, so that the load
             // can go through.
             fixtures::writeGrayPng(f.home / "x.png", 4, 3, 16, std::vector<std::uint16_t>(12, 9));
             f.controls.setText("CameraBit", "16");
             f.load((f.home / "x.png").string());
         },
         "Dynamic is 16 bit ... No corrections !", false},
    };
    for (const auto& c : cases) {
        // A fresh form per case, so no image, setting or refusal carries over from the one before.
        FormHarness form;
        c.action(form);
        const std::vector<std::string> messages = form.messages();
        // Searched for rather than compared with the whole list, since a command may give other
        // messages too.
        EXPECT_NE(std::find(messages.begin(), messages.end(), c.message), messages.end()) << c.what;
        const auto& refused = form.host.refusals;
        // Checks both ways: a refusal must be in the list, and with refusal false, as for the 16
        // bit load, the text must be absent from it.
        EXPECT_EQ(std::find(refused.begin(), refused.end(), c.message) != refused.end(), c.refusal)
            << c.what;
    }
}

}  // namespace
}  // namespace pyrelume
