#pragma once

#include <functional>
#include <string>
#include <vector>

#include "image/bitmap32.h"

namespace pyrelume {

// The files batch colorization works on, as full paths: the regular files of the folder itself
// (no subfolders, never a folder) whose names end in ".bmp", then those ending in ".jpg", then
// ".png", then ".tif", without regard to case (".tiff" and ".jpeg" are not taken). Within one
// ending the names come in the order the file system enumerates them. Throws
// std::runtime_error naming the folder when it cannot be listed.
std::vector<std::string> listBatchFiles(const std::string& folder);

// The input's path without its extension (from the last dot of the file name on), followed by
// "-Clr.png": /sun/a.tif gives /sun/a-Clr.png.
std::string batchOutputName(const std::string& input);

// How many files colorizeFiles prepares at once beside the calling thread: one per core.
int batchWorkerCount();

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

}  // namespace pyrelume
