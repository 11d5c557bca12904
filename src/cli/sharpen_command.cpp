#include "cli/sharpen_command.h"

#include "image/source16.h"
#include "image/writer16.h"
#include "sharpen/sharpen_text.h"

namespace pyrelume {

const char* const kSharpenHelp =
    "usage: pyrelume-cli sharpen FILE... [options]\n"
    "Sharpens each FILE (.tif, .png, .fit, .fits) in floating point and writes it, at its own\n"
    "bit depth, to processed/Sharpened-<name>.tif (or .png) beside it.\n"
    "  --lr SIGMA[:ITERATIONS]   Richardson-Lucy deconvolution with a Gaussian of SIGMA pixels\n"
    "                            (0 < SIGMA <= 20; ITERATIONS 1..500, default 50)\n"
    "  --unsharp SIGMA:AMOUNT[:THRESHOLD]\n"
    "                            an unsharp mask (AMOUNT >= 0), weakened where the picture is\n"
    "                            fainter than THRESHOLD (0..1 of full scale); may be repeated,\n"
    "                            the masks run in turn after the deconvolution\n"
    "  --no-deringing            leave out the guard against rings beside a bright disk and\n"
    "                            the special handling of clipped samples\n"
    "  --format tif|png          the kind of file written (default tif)\n"
    "  --jobs N                  threads (default: one per core)\n";

SharpenSettings sharpenSettingsFromOptions(std::string_view lucyRichardson,
                                           const std::vector<std::string>& unsharpMasks,
                                           bool guardBrightEdges) {
    SharpenSettings settings;
    settings.guardBrightEdges = guardBrightEdges;
    const auto withOption = [](const char* option, auto parse) {
        try {
            return parse();
        } catch (const SharpenValueError& error) {
            throw SharpenValueError(std::string(option) + ": " + error.what());
        }
    };
    if (!lucyRichardson.empty()) {
        settings.lucyRichardson =
            withOption("--lr", [&] { return parseLucyRichardson(lucyRichardson); });
    }
    for (const std::string& mask : unsharpMasks) {
        settings.unsharpMasks.push_back(
            withOption("--unsharp", [&] { return parseUnsharpMask(mask); }));
    }
    if (!settings.active()) {
        throw SharpenValueError("nothing to do: give --lr, --unsharp or both");
    }
    return settings;
}

std::filesystem::path sharpenedPath(const std::filesystem::path& source, SharpenedFormat format) {
    const std::string name =
        "Sharpened-" + source.stem().string() + (format == SharpenedFormat::Png ? ".png" : ".tif");
    return source.parent_path() / "processed" / name;
}

int runSharpen(const SharpenRequest& request, bool terminal, std::ostream& out, std::ostream& err) {
    int failed = 0;
    const int total = static_cast<int>(request.files.size());
    for (int index = 0; index < total; ++index) {
        const std::string& file = request.files[index];
        try {
            const Image16 sharpened =
                sharpenImage(decodeSource16(file), request.settings, request.jobs);
            const std::filesystem::path target = sharpenedPath(file, request.format);
            std::filesystem::create_directories(target.parent_path());
            if (request.format == SharpenedFormat::Png) {
                writePng16(target, sharpened);
            } else {
                writeTiff16(target, sharpened);
            }
            const std::string line =
                std::to_string(index + 1) + "/" + std::to_string(total) + " " + target.string();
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

}  // namespace pyrelume
