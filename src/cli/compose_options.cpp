/*
 * Declares compose's options and, once the command line is parsed, fills those left out from the
 * stored settings. The second step asks the parser which options were typed, so it has to follow
 * the parse.
 */
#include "cli/compose_options.h"

#include "cli/command_line.h"
#include "pipeline/setting_declarations.h"

namespace pyrelume {

void declareComposeOptions(CLI::App& app, ComposeRequest& request) {
    app.description(
        "Loads each FILE (.tif, .png, .fit, .fits) as the window does, fits the limb, inserts\n"
        "the disk, colours and saves, writing the results into the folder \"processed\" beside\n"
        "it. Options left out take the values the window last stored.");
    app.add_option("FILE", request.files, "the frames to compose (none with --watch)")->required();
    addSettingOptions(app, request.choices, kComposeCommand);
}

void takeComposeStoredSettings(const CLI::App& app, const SettingsFile& stored,
                               RunChoices& choices) {
    const auto typed = [&app](const char* option) { return app.get_option(option)->count() > 0; };
    // --no-sharpen counts as typing --sharpen, with the value false. This must be checked before
    // stored values are mixed in.
    if (typed("--sharpen") && !choices.sharpen && (typed("--lr") || typed("--unsharp"))) {
        throw CLI::ValidationError("--no-sharpen takes neither --lr nor --unsharp");
    }
    takeStoredSettings(app, stored, choices, [](const Setting&) { return true; });
    const SampleKind samples = samplesOfDepth(choices.depth);
    // At depth 16, a stored format that cannot hold it is replaced by the default one that can; a
    // typed format stays.
    if (!typed("--format") && choices.depth > 8 && choices.format &&
        !fullDepthFormatOfItem(*choices.format, samples)) {
        choices.format = defaultFullDepthItem(samples);
    }
}

}  // namespace pyrelume
