#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/bitmap32.h"

namespace pyrelume {

// The files batch colorization works on, as full paths: the regular files of the folder itself
// (no subfolders, never a folder) whose names end in ".bmp", then those ending in ".jpg", then
// ".png", then ".tif", without regard to case (".tiff" and ".jpeg" are not taken). Within one
// ending the names come in name order without regard to case (names that differ only in case
// in the order of their bytes), so the outcome never depends on the order in which the file
// system enumerates the folder. Throws std::runtime_error naming the folder when it cannot be
// listed.
std::vector<std::string> listBatchFiles(const std::string& folder);

// The input's path without its extension (from the last dot of the file name on), followed by
// "-Clr.png": /sun/a.tif gives /sun/a-Clr.png.
std::string batchOutputName(const std::string& input);

// How many files colorizeFiles prepares at once beside the calling thread: one per core.
int batchWorkerCount();

// Whether a file's name ends in "-Clr.png", in any case: an output of an earlier batch.
bool isBatchOutput(const std::string& path);

// What becomes of the batch when one file cannot be read, coloured or written.
enum class BatchFailure {
    EndsTheBatch,  // the error propagates unchanged; later files are not processed
    SkipsTheFile,  // the file is reported and the batch goes on with the next
};

struct BatchOptions {
    BatchFailure onFailure = BatchFailure::EndsTheBatch;
    bool includeOutputs = true;  // false: files ending in "-Clr.png" are left alone
    int workers = batchWorkerCount();
};

// What the batch tells its caller as it goes, always from the calling thread.
struct BatchListener {
    // The folder is listed: how many files the batch will take, before the first one.
    std::function<void(int files)> listed;
    // As colorizeFiles' fileDone.
    std::function<void(int count)> counted;
    // A file is finished: its output written, or (when failures skip files) why not.
    std::function<void(const std::string& input, const std::optional<std::string>& failure)>
        finished;
};

struct BatchSummary {
    int listed = 0;  // 0: nothing was done
    int failed = 0;
};

// Batch colorization of a folder, for the window and the command line alike: lists the folder
// (listBatchFiles, less the outputs of earlier batches unless they are included), then colours
// the files as colorizeFiles does, with failures handled as the options say.
BatchSummary colorizeFolder(const std::string& folder, const std::vector<Color32>& palette,
                            const BatchOptions& options, const BatchListener& listener);

// Colours every file through the palette (PaletteDirection::Colorize) and writes the result
// as a PNG whose colour type follows its content, atomically, under batchOutputName, replacing
// any file of that name. For each file in list order: decode, colour, call fileDone with the
// number of files started so far, write.
//
// Any error ends the batch where it arises and propagates unchanged: outputs written before
// stay, nothing is written for the files after it, and the last count fileDone saw excludes a
// file that failed to decode but includes one that failed to be written.
//
// Up to `workers` later files are decoded, coloured and encoded on other threads while the
// calling thread writes; fileDone is called and files are written only in the calling thread
// and in list order, and a file whose path an earlier file's output takes is read only after
// that output is written, so the outcome is that of doing one file after the other. With 0
// workers everything happens in the calling thread.
void colorizeFiles(const std::vector<std::string>& files, const std::vector<Color32>& palette,
                   const std::function<void(int count)>& fileDone,
                   int workers = batchWorkerCount());

// The same, with the failures handled as `onFailure` says; the listener's `finished` is told
// of every file after its write (or its failure) and may be empty. Returns how many failed.
int colorizeFiles(const std::vector<std::string>& files, const std::vector<Color32>& palette,
                  const BatchListener& listener, int workers, BatchFailure onFailure);

}  // namespace pyrelume
