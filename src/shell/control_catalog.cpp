/*
 * Describes the window's controls as data: what each is called and shows, where it sits and how it
 * starts, with no behaviour attached. Small builders fill in a design for one kind of control,
 * wrappers add a hint or move it into a dialog, and the group functions list the results, which
 * buildCatalog joins into one sequence. mainWindowControls builds that sequence on its first call
 * and hands out a view of it, which findControlDesign searches. Names act as keys, here and in
 * Controls, so they must be unique and must change together with the code that looks them up.
 */
#include "shell/control_catalog.h"

#include <algorithm>

namespace pyrelume {
namespace {

// Sets clickable itself, so callers choose only the font size and whether the button starts
// enabled. "Start!" and "Load Prominence Image" start disabled and need a later setEnabled.
ControlDesign button(std::string name, std::string caption, ControlRect bounds, int fontPixels = 12,
                     bool enabled = true) {
    return {.name = std::move(name),
            .kind = ControlKind::Button,
            .caption = std::move(caption),
            .bounds = bounds,
            .fontPixels = fontPixels,
            .enabled = enabled,
            .clickable = true};
}

// A panel can be a label or stand in for a button, so clickable has no default and each call has
// to decide it.
ControlDesign panel(std::string name, std::string caption, ControlRect bounds, bool clickable,
                    int fontPixels = 12, bool bold = false) {
    return {.name = std::move(name),
            .kind = ControlKind::Panel,
            .caption = std::move(caption),
            .bounds = bounds,
            .fontPixels = fontPixels,
            .bold = bold,
            .clickable = clickable};
}

// The starting text travels in the caption field, from which Controls takes a control's first
// text. Fields not named here keep the defaults of ControlDesign.
ControlDesign edit(std::string name, std::string text, ControlRect bounds, int fontPixels = 12) {
    return {.name = std::move(name),
            .kind = ControlKind::Edit,
            .caption = std::move(text),
            .bounds = bounds,
            .fontPixels = fontPixels};
}

// itemIndex counts from 0 and names the item selected at the start; it is not checked against the
// number of items.
ControlDesign radioGroup(std::string name, std::string caption, std::vector<std::string> items,
                         int itemIndex, ControlRect bounds) {
    return {.name = std::move(name),
            .kind = ControlKind::RadioGroup,
            .caption = std::move(caption),
            .bounds = bounds,
            .items = std::move(items),
            .itemIndex = itemIndex};
}

// The checked value is the starting state only; Controls copies it and keeps the later changes.
ControlDesign checkBox(std::string name, std::string caption, bool checked, ControlRect bounds,
                       int fontPixels = 12) {
    return {.name = std::move(name),
            .kind = ControlKind::CheckBox,
            .caption = std::move(caption),
            .bounds = bounds,
            .fontPixels = fontPixels,
            .checked = checked};
}

// Takes the design by value and returns it, so the call can be wrapped around a builder inside a
// list.
ControlDesign hinted(ControlDesign design, std::string hint) {
    design.hint = std::move(hint);
    return design;
}

// The dialog caption is overwritten even when none is given. Since this sets other fields than
// hinted does, the two wrappers can be nested either way round.
ControlDesign inDialog(ControlDesign design, std::string dialogCaption = {},
                       ControlPlace place = ControlPlace::NorthUpDialog) {
    design.place = place;
    design.dialogCaption = std::move(dialogCaption);
    return design;
}

// Bounds read as left, top, width and height: "Start!" at {8, 8, 75, 112} ends at 8 + 112 = 120,
// just above "Stretch" at 126. They are fixed numbers, so moving or widening one control means
// checking its neighbours by hand.
std::vector<ControlDesign> commandControls() {
    // Names the bare bool argument of panel, so the lists show which panels react to a click.
    constexpr bool kClick = true;
    return {
        // Command buttons and the panels that act as buttons.
        button("StartClick", "Start!", {8, 8, 75, 112}, 19, false),
        panel("ButtonStretch", "Stretch", {8, 126, 75, 23}, kClick),
        button("ButtonGammaMoins", "Gamma -", {96, 98, 64, 23}),
        button("ButtonGammaplus", "Gamma +", {174, 98, 68, 23}),
        panel("PanelLR", "On Left Image", {96, 127, 146, 22}, kClick),
        button("ButtonLoadImage", "Load Image", {546, 8, 144, 25}, 19),
        button("LoadProms", "Load Prominence Image", {546, 39, 144, 21}, 12, false),
        panel("PanelLoadDir", "Batch Colorize", {546, 66, 110, 25}, kClick, 15, true),
        panel("PanelCopyHL", "L -> R", {623, 132, 67, 17}, kClick),
        button("ButtonCopyHighToLow", "Insert Sun Disk", {704, 8, 140, 34}, 16),
        button("SColorization", "Source Colorization", {704, 48, 153, 25}),
        button("SNegClz", "Source Negative Coloring", {704, 79, 153, 25}),
        button("TColorization", "Target Colorization", {872, 50, 153, 26}),
        button("TNegClz", "Target Negative Coloring", {873, 82, 152, 25}),
        button("ButtonJustSave", "Save!", {944, 10, 81, 34}, 16),
        button("CopyUndo", "Undo  All.\n\nIf Stretch,\nonly \npartial ...", {1040, 10, 65, 94}),
        button("ButtonMove", "Move Sun Disk (X,Y)", {1119, 8, 146, 25}),
        panel("PanelOpenSave", "Open Save Folder", {1279, 8, 170, 54}, kClick, 19),
        panel("PanelFit", "FIT", {1455, 8, 33, 25}, kClick),
        panel("PanelClearRightToBlack", "Clear Right Image to black", {1332, 139, 185, 15}, kClick),
    };
}

// The controls share top 93 and height 15 and follow one another from left to right. "Auto Limb"
// ends at 1119 + 160 = 1279, six pixels before the check box at 1285, and the last edit ends at
// 1457 + 60 = 1517, level with the default folder's panel.
std::vector<ControlDesign> sharpenBandControls() {
    constexpr bool kClick = true;
    constexpr bool kLabel = false;
    // The starting texts follow the notation of sharpen_text.cpp: to parseLucyRichardson "2:50" is
    // a sigma of 2 with 50 iterations, and to parseUnsharpMasks the empty text is no masks.
    return {
        // In the band between the disk figures and the default folder.
        panel("PanelAutoLimb", "Auto Limb", {1119, 93, 160, 15}, kClick),
        // Sharpening before the split, beside Auto Limb in the same band: off until ticked.
        checkBox("CheckBoxSharpen", "Sharpen", false, {1285, 93, 66, 15}),
        panel("PanelSharpenLR", "R-L", {1353, 93, 26, 15}, kLabel, 11),
        edit("EditSharpenLR", "2:50", {1381, 93, 40, 15}, 11),
        panel("PanelSharpenUnsharp", "USM", {1425, 93, 30, 15}, kLabel, 11),
        edit("EditSharpenUnsharp", "", {1457, 93, 60, 15}, 11),
    };
}

// Numbers start as text too, because an edit's state is a string; code that needs a value must
// parse it and be ready for an empty one, as EditKmPix starts out.
std::vector<ControlDesign> editControls() {
    return {
        // Edits.
        edit("CameraBit", "14", {212, 4, 30, 33}, 19), edit("BG", "5", {212, 44, 30, 23}),
        edit("EditSuffix", "-", {483, 124, 53, 23}),   edit("EditXMove", "0", {1154, 39, 33, 23}),
        edit("EditYMove", "0", {1223, 39, 34, 23}),    edit("EditKmPix", "", {1455, 39, 62, 23}),
    };
}

// The starting indexes pick "Bright" for the intensity, "Bright" for the palette, "JPG" for saving
// and "Earth" for the planet.
std::vector<ControlDesign> choiceControls() {
    constexpr bool kClick = true;
    // The order of the items carries meaning. The index of RadioGroupPalettes goes to
    // paletteOfItem when colouring, so items added or moved here must be matched there.
    return {
        // Radio groups and check boxes.
        radioGroup("RadioGroup1", "Intensity", {"Standard", "Bright", "Extreme", "NONE"}, 1,
                   {248, 2, 82, 147}),
        radioGroup("RadioGroupPalettes", "Palettes",
                   {"Bright", "Dark", "InvBG", "User1", "User2", "User3"}, 0, {342, 3, 74, 146}),
        radioGroup("RadioGroupSavings", "Save as ...", {"JPG & PNG", "JPG", "PNG", "BMP"}, 1,
                   {428, 2, 108, 116}),
        radioGroup("RadioGroupAddPlanet", "Add Planet", {"Earth", "Jupiter"}, 0, {546, 95, 71, 56}),
        checkBox("CheckBoxGaussian", "Gaussian Denoise", true, {108, 76, 118, 17}),
        checkBox("CheckBoxDesync", "De\nSynchro", false, {623, 97, 67, 28}),
        checkBox("CheckBoxBlendH2L", "Blend!", true, {869, 17, 55, 17}),
        // Under "Blend!", above "Target Colorization".
        checkBox("CheckBoxSeamless", "Seamless", false, {869, 34, 75, 15}),
        // Above "Blend!", between the disk's insertion and "Save!".
        panel("PanelRoundDisk", "Round Disk", {848, 0, 92, 16}, kClick),
    };
}

// These panels do not react to clicks, but their captions are only starting texts: the batch
// colouring, for one, writes its running count into PanelCountColorize.
std::vector<ControlDesign> labelControls() {
    constexpr bool kLabel = false;
    // The limb quality panel starts empty, and its 9-pixel font lets two lines, 18 pixels, fit
    // into a height of 21.
    return {
        // Panels that serve as labels.
        panel("PanelDynamic", "Used Dynamic:", {96, 4, 110, 34}, kLabel),
        panel("PanelBG", "Background:", {96, 44, 110, 25}, kLabel),
        panel("PanelSuffix", "Suffix:", {428, 124, 49, 25}, kLabel),
        panel("PanelCountColorize", "0", {658, 66, 32, 25}, kLabel, 11),
        panel("PanelDefaultDir", "Default directory ... ", {704, 108, 813, 25}, kLabel),
        panel("PanelShowDynamic", "Real Camera Dynamic", {704, 138, 185, 17}, kLabel),
        panel("PanelRemainderPlanet",
              "Remainder: add planet in right image at Shift-Click position!", {976, 139, 321, 15},
              kLabel),
        panel("PanelCercle", "Sun Disk ...", {1119, 68, 398, 25}, kLabel),
        // How well the automatic limb fits, in two lines beside the camera dynamic.
        panel("PanelLimbQuality", "", {891, 134, 83, 21}, kLabel, 9),
    };
}

std::vector<ControlDesign> northUpDialogControls() {
    constexpr bool kLabel = false;
    // The order matters beyond looks, because a label has to stay directly before the edit it
    // names. The last two panels are not wrapped in inDialog and so keep real bounds: "X" ends at
    // 1127 + 21 = 1148, six pixels before its edit at 1154, and "Y" at 1217, six before 1223.
    return {
        // Solar north up, off until ticked, in a dialog of its own: the loaded picture's
        // capture time and the Sun's angles, then how saves are turned. A label just before
        // an edit names it there.
        inDialog(hinted(panel("PanelCaptureTime", "", {}, kLabel),
                        "When the loaded picture was taken, in UTC, and the Sun's P and B0 "
                        "angles then")),
        inDialog(hinted(checkBox("CheckBoxNorthUp", "N\u2191", false, {}),
                        "Save the results turned solar north up and cropped about the disk, "
                        "as compose --north-up does"),
                 "North Up"),
        inDialog(hinted(checkBox("CheckBoxAnnotate", "Ann", false, {}),
                        "Draw the capture time, arrows to solar north and east and a scale bar "
                        "beside the disk of the turned results, as compose --annotate does"),
                 "Annotate time, north, scale"),
        inDialog(panel("PanelCameraAngle", "Cam", {}, kLabel), "Camera angle (\u00b0):"),
        inDialog(hinted(edit("EditCameraAngle", "0", {}),
                        "Degrees from celestial north to the camera's up, towards east")),
        inDialog(panel("PanelFlip", "Flip", {}, kLabel), "Flip:"),
        inDialog(hinted(edit("EditFlip", "none", {}),
                        "Flip before the turn: none, h (left-right), v (top-bottom) or hv")),
        inDialog(panel("PanelUtcOffset", "UTC", {}, kLabel), "UTC offset (hours):"),
        inDialog(hinted(edit("EditUtcOffset", "0", {}),
                        "Hours the capture computer's clock was ahead of UTC (+2 for CEST)")),
        // Back in the band: the names of the move's two edits.
        panel("PanelXmoveVal", "X", {1127, 39, 21, 23}, kLabel),
        panel("PanelYMoveVal", "Y", {1194, 39, 23, 23}, kLabel),
    };
}

// Follows the pattern of the north-up dialog: empty bounds, and each label directly before its
// edit. The starting values, an unticked box, clips of 0 and empty curves, stand for no finish.
std::vector<ControlDesign> finishDialogControls() {
    // The one panel here that reacts to clicks, PanelSaveCurves, passes true instead.
    constexpr bool kLabel = false;
    // Fixes the place for the whole list. A direct call of inDialog without a place would put the
    // control into the north-up dialog, its default.
    const auto inFinish = [](ControlDesign design, std::string dialogCaption = {}) {
        return inDialog(std::move(design), std::move(dialogCaption), ControlPlace::FinishDialog);
    };
    // Shared by both curve edits. It starts with a space because it is joined to the opening words
    // of each hint.
    const std::string curveHint =
        " at full depth, before the composite joins them, as compose's option of the same name "
        "does: points IN,OUT in fractions of full scale (\"0,0 0.3,0.4 1,1\"), \"straight:\" "
        "before them for straight segments, gamma:G, or @FILE; empty: none";
    // The composite's finish, off until set; any of it composes seamlessly.
    return {
        inFinish(hinted(checkBox("CheckBoxFlatDisk", "Flat", false, {}),
                        "Divide out the disk's limb darkening and uneven illumination, as "
                        "compose --flat-disk does"),
                 "Flat disk"),
        inFinish(panel("PanelDiskClip", "DC", {}, kLabel), "Disk contrast (clip):"),
        inFinish(hinted(edit("EditDiskContrast", "0", {}),
                        "Local contrast of the disk: the equalisation's clip limit, 1 to 20 "
                        "(0: none), as compose --disk-contrast")),
        inFinish(panel("PanelProminenceClip", "PC", {}, kLabel), "Prominence contrast (clip):"),
        inFinish(hinted(edit("EditProminenceContrast", "0", {}),
                        "Local contrast of the prominences: the equalisation's clip limit, 1 to "
                        "20 (0: none), as compose --prominence-contrast")),
        inFinish(panel("PanelDiskCurve", "DCv", {}, kLabel), "Disk curve:"),
        inFinish(hinted(edit("EditDiskCurve", "", {}), "The disk's tone curve" + curveHint)),
        inFinish(panel("PanelProminenceCurve", "PCv", {}, kLabel), "Prominence curve:"),
        inFinish(
            hinted(edit("EditProminenceCurve", "", {}), "The prominences' tone curve" + curveHint)),
        inFinish(hinted(panel("PanelSaveCurves", "Save curves", {}, true),
                        "Save the two curves as disk.curve and prominences.curve among the loaded "
                        "picture's results, for compose's --disk-curve @FILE and "
                        "--prominence-curve @FILE")),
    };
}

// In the window's order, which is that of its focus and of the controls listing.
std::vector<ControlDesign> buildCatalog() {
    std::vector<ControlDesign> catalog;
    // The list holds the functions themselves, called one by one in the loop. A new group has to
    // be added here to appear at all, and its position sets its place in the focus order.
    for (const auto& part : {commandControls, sharpenBandControls, editControls, choiceControls,
                             labelControls, northUpDialogControls, finishDialogControls}) {
        // The loop keeps the returned vector alive until it ends, so its designs can be moved out
        // instead of copied.
        for (ControlDesign& design : part()) {
            catalog.push_back(std::move(design));
        }
    }
    return catalog;
}

}  // namespace

// The view and pointers into it stay valid while the program runs, which Controls relies on when
// it stores the address of each design.
std::span<const ControlDesign> mainWindowControls() {
    // Built once, on the first call, even if several threads arrive together. Being const, the
    // vector cannot grow later and move its elements.
    static const std::vector<ControlDesign> catalog = buildCatalog();
    return catalog;
}

// Compares whole names, case included, and returns null for an unknown one, where Controls::design
// throws instead.
const ControlDesign* findControlDesign(std::string_view name) {
    const auto controls = mainWindowControls();
    const auto found = std::find_if(controls.begin(), controls.end(),
                                    [name](const ControlDesign& c) { return c.name == name; });
    return found == controls.end() ? nullptr : &*found;
}

}  // namespace pyrelume
