/*
 * Carries out the form's colouring and tone commands. The four colouring clicks differ only in
 * view and direction and meet in colourImage, which asks first, then colours, saves, shows and
 * backs up the picture. Gamma and stretch act on whichever image FlagRight selects, while the
 * batch command colours the files of a chosen folder and leaves the loaded images alone. The
 * palette comes from the item selected at the time of the command.
 */
#include "colour/batch.h"
#include "colour/palette.h"
#include "colour/tone.h"
#include "shell/solar_image_processor_form.h"
#include "shell/window_items.h"

// Colouring through palette strips, tone and the batch.

namespace pyrelume {
namespace {

// The strip file of a "Palettes" item; "" without a strip, which no file is found under.
std::string paletteFileNameOfItem(int item) {
    const std::optional<PaletteStrip> strip = paletteOfItem(item);
    return strip ? paletteFileName(*strip) : std::string();
}

// What tells the two colourings apart: the question, the names of the saved
// files and whether a failure is reported as a missing palette.
struct ColouringCommand {
    const char* question;
    const char* sourceBaseName;
    const char* targetBaseName;
    // When false, an exception from the colouring passes on to the caller instead of being shown
    // as a refusal.
    bool reportsMissingPalette;
};

constexpr ColouringCommand kColorize{"Do you want to (re)Colorize [Yes] or save as is [No] ?",
                                     "SColorization", "Colorization", true};
constexpr ColouringCommand kNegative{"Do you want to (re)Neg-Colorize [Yes] or save as is [No] ?",
                                     "SNegativeColoring", "NegativeColoring", false};

constexpr float kGammaMinus = 0.9f;
constexpr float kGammaPlus = 1.1f;

}  // namespace

void SolarImageProcessorForm::SColorizationClick() {
    colourImage(View::Left, Colouring::Colorize);
}

void SolarImageProcessorForm::TColorizationClick() {
    colourImage(View::Right, Colouring::Colorize);
}

void SolarImageProcessorForm::SNegClzClick() {
    colourImage(View::Left, Colouring::Negative);
}

void SolarImageProcessorForm::TNegClzClick() {
    colourImage(View::Right, Colouring::Negative);
}

// Yes colours the image, No saves it as it stands, and any other answer leaves everything
// untouched.
void SolarImageProcessorForm::colourImage(View view, Colouring colouring) {
    const ColouringCommand& command = colouring == Colouring::Colorize ? kColorize : kNegative;
    // A reference into the form's state, so assigning to it later replaces the image itself.
    Bitmap32& image = view == View::Left ? state_.ImageHigh : state_.ImageLow;
    const std::string baseName =
        view == View::Left ? command.sourceBaseName : command.targetBaseName;
    if (image.empty()) {
        host_.refuse("There is no image to colour: load an image first.");
        return;
    }
    const Answer answer = host_.confirm(command.question);
    if (answer == Answer::No) {
        saveViewResult(view, image, baseName);
        return;
    }
    if (answer != Answer::Yes) {
        return;
    }
    // The palette is read first, so a failure there comes before anything is changed.
    const auto colourAndKeep = [&] {
        const std::vector<Color32> palette = readPaletteStrip(
            assetPath(paletteFileNameOfItem(controls_.itemIndex("RadioGroupPalettes"))).string());
        const PaletteDirection direction = colouring == Colouring::Colorize
                                               ? PaletteDirection::Colorize
                                               : PaletteDirection::Negative;
        // Kept apart from the image, because saving needs both the uncoloured and the coloured
        // picture.
        Bitmap32 result = colourThroughPalette(image, palette, direction);
        colourAtFullDepth(view, palette, colouring == Colouring::Negative);
        saveColouredResult(view, image, result, palette, direction, baseName);
        // Replaced only after the save, so an exception from an earlier step leaves the old bitmap
        // in place. The moved result must not be used below this line.
        image = std::move(result);
        host_.repaint(view);
        if (view == View::Left) {
            // Taken after the replacement, so the backup holds the coloured picture.
            state_.HighLayerBitmapBKP = state_.ImageHigh;
        }
        // The source negative also takes the right image as it stands as its working backup.
        if (view == View::Right || colouring == Colouring::Negative) {
            state_.LowLayerBitmapBKP = state_.ImageLow;
        }
    };
    if (!command.reportsMissingPalette) {
        colourAndKeep();
        return;
    }
    try {
        // Any standard exception from the steps above ends up in this message, including one from
        // saving; the appended text tells the actual cause.
        colourAndKeep();
    } catch (const std::exception& error) {
        host_.refuse(std::string("Non existing color Palette! ") + error.what());
    }
}

// Must choose by the same flag as workTargetView, or a command would change one image and repaint
// the other.
Bitmap32& SolarImageProcessorForm::workTarget() {
    return state_.FlagRight() ? state_.ImageLow : state_.ImageHigh;
}

View SolarImageProcessorForm::workTargetView() const {
    return state_.FlagRight() ? View::Right : View::Left;
}

void SolarImageProcessorForm::adjustWorkTargetGamma(float gamma) {
    adjustGamma(workTarget(), gamma);
    host_.repaint(workTargetView());
}

void SolarImageProcessorForm::ButtonGammaMoinsClick() {
    adjustWorkTargetGamma(kGammaMinus);
}

void SolarImageProcessorForm::ButtonGammaplusClick() {
    adjustWorkTargetGamma(kGammaPlus);
}

void SolarImageProcessorForm::ButtonStretchClick() {
    // stretchImage works on the image in place. When it reports nothing left to stretch, the
    // repaint is skipped and FlagStretch keeps its value.
    if (stretchImage(workTarget()) == StretchOutcome::AlreadyStretched) {
        host_.showMessage("Image already stretched ... No visible changes!");
        return;
    }
    host_.repaint(workTargetView());
    state_.FlagStretch = true;
}

void SolarImageProcessorForm::TBatchColorizationClick() {
    const auto folder =
        host_.chooseFolder({.root = "", .instruction = "Select Directory for Colorization"});
    if (!folder) {
        return;
    }
    const std::string paletteName =
        paletteFileNameOfItem(controls_.itemIndex("RadioGroupPalettes"));
    // Refused before any file is read, whereas colourImage lets the reading of the strip fail.
    if (paletteName.empty()) {
        host_.refuse("No palette selected.");
        return;
    }
    // Read once for the whole batch and before the first file, so an unreadable strip stops the
    // command with the folder unchanged.
    const std::vector<Color32> palette = readPaletteStrip(assetPath(paletteName).string());
    // Each file is written as soon as it is coloured, so a batch stopped halfway would leave
    // the folder half coloured: the person sees how far it has got, but gets no Cancel.
    int listed = 0;
    {
        // The inner block ends the reported work before a closing message appears.
        ReportedWork work(host_, "Colorizing " + *folder, false);
        // The total arrives through listed and is kept for counted, which reports each count
        // against it, such as 3 of 12.
        const BatchListener listener{.listed =
                                         [&work, &listed](int files) {
                                             listed = files;
                                             work.goOn(0, listed);
                                         },
                                     .counted =
                                         [this, &work, &listed](int count) {
                                             controls_.setText("PanelCountColorize",
                                                               std::to_string(count));
                                             // Also lets the window repaint and answer.
                                             work.goOn(count, listed);
                                         },
                                     .finished = {}};
        // The returned total replaces the one from the listener, so the test for an empty folder
        // does not depend on the listener having been called.
        listed = colorizeFolder(*folder, palette, {}, listener).listed;
    }
    if (listed == 0) {
        host_.refuse("No valid grayscale images found in the selected directory.");
        return;
    }
    host_.showMessage("Batch colorization completed successfully.");
}

}  // namespace pyrelume
