#include "colour/batch.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <deque>
#include <exception>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "colour/palette.h"
#include "image/atomic_file.h"
#include "image/image_file_reader.h"
#include "image/png_writer.h"

namespace pyrelume {

namespace fs = std::filesystem;

namespace {

bool endsWithIgnoringCase(std::string_view name, std::string_view lowerEnding) {
    return name.size() >= lowerEnding.size() &&
           std::equal(lowerEnding.begin(), lowerEnding.end(), name.end() - lowerEnding.size(),
                      [](char wanted, char c) {
                          return wanted == std::tolower(static_cast<unsigned char>(c));
                      });
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The order in which the platform the program was first written for lists a folder: names
// compared as upper case; names that differ only in case (which it cannot hold) by their bytes.
bool byNameIgnoringCase(const std::string& a, const std::string& b) {
    const std::string upperA = upper(fs::path(a).filename().string());
    const std::string upperB = upper(fs::path(b).filename().string());
    return upperA != upperB ? upperA < upperB : a < b;
}

std::string messageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return "Out of memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// One file's result as a worker hands it back. A failure to encode belongs to the write, which
// comes after the counter has counted the file, so it travels here instead of through the
// future, which carries only the failures of decoding and colouring.
struct PreparedFile {
    std::vector<std::uint8_t> png;
    std::exception_ptr encodeError;
};

PreparedFile prepareFile(const std::string& path, const std::vector<Color32>& palette,
                         const std::atomic<bool>& abandoned) {
    PreparedFile prepared;
    if (abandoned) {
        return prepared;
    }
    const Bitmap32 coloured =
        colourThroughPalette(readImageFile(path), palette, PaletteDirection::Colorize);
    if (abandoned) {
        return prepared;
    }
    try {
        prepared.png = encodePngByContent(coloured);
    } catch (...) {
        prepared.encodeError = std::current_exception();
    }
    return prepared;
}

// Two spellings of one file (a relative path, a link) must meet when an output replaces a
// later input.
std::string fileIdentity(const std::string& path) {
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(path, error);
    return error ? fs::absolute(path, error).lexically_normal().string() : resolved.string();
}

// For each file, how many files must be written before it is read: one past the last earlier
// file whose output replaces it, or 0. Done one file after the other, that output would be
// there when the file is read.
std::vector<std::size_t> writesBeforeRead(const std::vector<std::string>& files) {
    std::unordered_map<std::string, std::size_t> writtenBy;
    std::vector<std::size_t> writes(files.size(), 0);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto found = writtenBy.find(fileIdentity(files[i]));
        if (found != writtenBy.end()) {
            writes[i] = found->second + 1;
        }
        writtenBy[fileIdentity(batchOutputName(files[i]))] = i;
    }
    return writes;
}

}  // namespace

std::vector<std::string> listBatchFiles(const std::string& folder) {
    static constexpr std::array<std::string_view, 4> kEndings = {".bmp", ".jpg", ".png", ".tif"};
    std::array<std::vector<std::string>, kEndings.size()> byEnding;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code typeError;
        if (!entry->is_regular_file(typeError)) {
            continue;
        }
        const std::string name = entry->path().filename().string();
        for (std::size_t k = 0; k < kEndings.size(); ++k) {
            if (endsWithIgnoringCase(name, kEndings[k])) {
                byEnding[k].push_back(entry->path().string());
                break;
            }
        }
    }
    if (error) {
        throw std::runtime_error("Cannot list the folder " + folder + ": " + error.message());
    }
    std::vector<std::string> files;
    for (auto& group : byEnding) {
        std::sort(group.begin(), group.end(), byNameIgnoringCase);
        files.insert(files.end(), group.begin(), group.end());
    }
    return files;
}

bool isBatchOutput(const std::string& path) {
    return endsWithIgnoringCase(path, "-clr.png");
}

std::string batchOutputName(const std::string& input) {
    const std::size_t slash = input.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = input.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && dot >= nameStart;
    return (hasExtension ? input.substr(0, dot) : input) + "-Clr.png";
}

int batchWorkerCount() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void colorizeFiles(const std::vector<std::string>& files, const std::vector<Color32>& palette,
                   const std::function<void(int count)>& fileDone, int workers) {
    colorizeFiles(files, palette, {.listed = {}, .counted = fileDone, .finished = {}}, workers,
                  BatchFailure::EndsTheBatch);
}

int colorizeFiles(const std::vector<std::string>& files, const std::vector<Color32>& palette,
                  const BatchListener& listener, int workers, BatchFailure onFailure) {
    const std::vector<std::size_t> writesFirst = writesBeforeRead(files);
    // Deferred work runs inside get(), in this thread: one file after the other.
    const std::launch launch = workers > 0 ? std::launch::async : std::launch::deferred;
    const std::size_t window = static_cast<std::size_t>(std::max(workers, 1));

    std::atomic<bool> abandoned{false};
    // The files handed out and not yet taken back, in list order.
    std::deque<std::future<PreparedFile>> ahead;
    // Declared after `ahead` so that it runs first on the way out: work not yet begun is
    // skipped, then the futures' destructors wait for what is still running.
    struct Abandon {
        std::atomic<bool>& flag;
        ~Abandon() { flag = true; }
    } abandonOnExit{abandoned};

    std::size_t next = 0;
    // Hands out later files up to the window, stopping at one whose input an output not yet
    // written replaces.
    const auto handOut = [&](std::size_t written) {
        while (next < files.size() && ahead.size() < window && writesFirst[next] <= written) {
            ahead.push_back(std::async(launch, prepareFile, std::cref(files[next]),
                                       std::cref(palette), std::cref(abandoned)));
            ++next;
        }
    };
    int failed = 0;
    const auto finished = [&](const std::string& file, const std::optional<std::string>& why) {
        if (listener.finished) {
            listener.finished(file, why);
        }
    };
    // Ends the batch with the error unchanged, or reports the file and goes on.
    const auto fail = [&](const std::string& file, const std::exception_ptr& error) {
        if (onFailure == BatchFailure::EndsTheBatch) {
            std::rethrow_exception(error);
        }
        ++failed;
        finished(file, messageOf(error));
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        handOut(i);
        PreparedFile prepared;
        try {
            prepared = ahead.front().get();
        } catch (...) {
            ahead.pop_front();
            fail(files[i], std::current_exception());
            continue;
        }
        ahead.pop_front();
        // The workers go on with later files while this one is counted and written.
        handOut(i);
        if (listener.counted) {
            listener.counted(static_cast<int>(i + 1));
        }
        try {
            if (prepared.encodeError) {
                std::rethrow_exception(prepared.encodeError);
            }
            writeFileAtomically(batchOutputName(files[i]), prepared.png);
        } catch (...) {
            fail(files[i], std::current_exception());
            continue;
        }
        finished(files[i], std::nullopt);
    }
    return failed;
}

BatchSummary colorizeFolder(const std::string& folder, const std::vector<Color32>& palette,
                            const BatchOptions& options, const BatchListener& listener) {
    std::vector<std::string> files = listBatchFiles(folder);
    if (!options.includeOutputs) {
        std::erase_if(files, isBatchOutput);
    }
    BatchSummary summary{.listed = static_cast<int>(files.size()), .failed = 0};
    if (listener.listed) {
        listener.listed(summary.listed);
    }
    summary.failed = colorizeFiles(files, palette, listener, options.workers, options.onFailure);
    return summary;
}

}  // namespace pyrelume
