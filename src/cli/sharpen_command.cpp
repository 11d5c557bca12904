#include "cli/sharpen_command.h"

#include "cli/command_line.h"
#include "cli/compose_options.h"
#include "cli/interruption.h"
#include "colour/save_result.h"
#include "image/source16.h"
#include "sharpen/parallel_rows.h"
#include "sharpen/sharpen_text.h"

namespace pyrelume {

namespace {

// The formats a sharpened frame may be written as: those written at full depth that picture
// editors open, where a sharpened frame goes on to be worked on.
std::vector<ImageFormat> sharpenedFormats() {
    std::vector<ImageFormat> formats;
    for (const ImageFormatEntry& entry : imageFormats()) {
        if (entry.writeFullDepth && entry.format != ImageFormat::Fits) {
            formats.push_back(entry.format);
        }
    }
    return formats;
}

}  // namespace

std::filesystem::path sharpenedPath(const std::filesystem::path& source, ImageFormat format) {
    const std::string name = "Sharpened-" + source.stem().string() +
                             std::string(imageFormatEntry(format).extensions.front());
    return resultFolder(source.string()) / name;
}

int runSharpen(const SharpenRequest& request, bool terminal, std::ostream& out, std::ostream& err) {
    int failed = 0;
    const int total = static_cast<int>(request.files.size());
    for (int index = 0; index < total; ++index) {
        const std::string& file = request.files[index];
        try {
            const SharpenedImage sharpened =
                sharpenImage(decodeSource16(file), request.settings, request.jobs);
            const std::filesystem::path target = sharpenedPath(file, request.format);
            std::filesystem::create_directories(target.parent_path());
            imageFormatEntry(request.format).writeFullDepth(target, sharpened.image, {});
            std::string line =
                std::to_string(index + 1) + "/" + std::to_string(total) + " " + target.string();
            if (!sharpened.chosenIterations.empty()) {
                line += " (" + describeChosenIterations(sharpened.chosenIterations) + ")";
            }
            out << (terminal ? "\r\033[K" : "") << line << (terminal ? "" : "\n") << std::flush;
        } catch (const std::exception& error) {
            ++failed;
            if (terminal) {
                out << "\r\033[K" << std::flush;
            }
            err << "pyrelume-cli: " << file << ": " << error.what() << '\n';
        }
    }
    if (terminal) {
        out << '\n';
    }
    out << total - failed << " of " << total << " files sharpened\n";
    return failed == 0 ? 0 : 1;
}

int sharpenCommand(const std::vector<std::string>& arguments, const ProgramFolders&, bool terminal,
                   std::ostream& out, std::ostream& err) {
    CLI::App app(
        "Sharpens each FILE (.tif, .png, .fit, .fits) in floating point and writes it, at its\n"
        "own bit depth, to processed/Sharpened-<name>.tif (or .png) beside it. The\n"
        "deconvolution runs first, then each unsharp mask in turn.",
        "pyrelume-cli sharpen");
    SharpenRequest request;
    std::optional<std::string> lucyRichardson;
    std::vector<std::string> unsharpMasks;
    bool noDeringing = false;
    std::optional<int> format;
    request.jobs = defaultJobs();
    app.add_option("FILE", request.files, "the frames to sharpen")->required();
    addLucyRichardsonOption(app, lucyRichardson);
    addUnsharpMaskOption(app, unsharpMasks);
    app.add_flag("--no-deringing", noDeringing,
                 "leave out the guard against rings beside a bright disk and the special "
                 "handling of clipped samples (plain Richardson-Lucy)");
    const std::vector<ImageFormat> formats = sharpenedFormats();
    std::vector<std::string> formatNames;
    for (const ImageFormat kind : formats) {
        formatNames.emplace_back(imageFormatEntry(kind).name);
    }
    addWordOption(app, "--format", format, formatNames,
                  "the kind of file written (default " + formatNames.front() + ")");
    app.add_option("--jobs", request.jobs, "threads (default: one per core)")
        ->transform(numberInRange(1, 1024))
        ->type_name("N");
    if (const auto status = parseArguments(app, arguments, out, err)) {
        return *status;
    }
    if (const auto clash = sameResultNames(request.files, "sharpen")) {
        err << usageErrorLine(app, *clash) << '\n';
        return 2;
    }
    if (!lucyRichardson && unsharpMasks.empty()) {
        err << usageErrorLine(app, "nothing to do: give --lr, --unsharp or both") << '\n';
        return 2;
    }
    if (lucyRichardson) {
        request.settings.lucyRichardson = parseLucyRichardson(*lucyRichardson);
    }
    for (const std::string& mask : unsharpMasks) {
        request.settings.unsharpMasks.push_back(parseUnsharpMask(mask));
    }
    request.settings.guardBrightEdges = !noDeringing;
    request.format = formats.at(static_cast<std::size_t>(format.value_or(0)));
    const InterruptionGuard interruption(
        [&](int signal) { err << interruptedLine("sharpen", signal, "") << std::endl; });
    return runSharpen(request, terminal, out, err);
}

}  // namespace pyrelume
