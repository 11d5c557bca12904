#pragma once

#include <string>
#include <vector>

#include "image/bitmap32.h"

namespace pyrelume {

// The palette strips the program ships and the user's own, in the order they are offered.
enum class PaletteStrip { Bright, Dark, InvBG, User1, User2, User3 };
inline constexpr int kPaletteStripCount = 6;

// The strip's file name: "HalphaPaletteBright.bmp", "HalphaPaletteDark.bmp",
// "HalphaPaletteInvBG.bmp", "User1.bmp", "User2.bmp", "User3.bmp".
std::string paletteFileName(PaletteStrip strip);

// The entries of a palette strip: the leftmost column of the BMP picture, top row first,
// each pixel whole (alpha as the BMP reader gives it). Other columns are ignored. Throws what
// the BMP reader throws, and DecodeError for a picture without rows.
std::vector<Color32> readPaletteStrip(const std::string& path);

// Which end of the strip the bright pixels take. With H entries and gray value g (the blue
// byte of a source pixel), integer division throughout:
//   Colorize: entry (H - 1) - ((H - 1) * g) div 255   bright pixels take the top of the strip
//   Negative: entry ((H - 1) * g) div 255             dark pixels take the top of the strip
// The two are not mirror images: with H = 100 and g = 128 they take entries 50 and 49.
enum class PaletteDirection { Colorize, Negative };

// A bitmap of the source's size whose every pixel is the palette entry its gray value chooses,
// alpha included. An image that is already coloured is coloured again from its blue bytes.
// Throws std::invalid_argument for an empty palette.
Bitmap32 colourThroughPalette(const Bitmap32& source, const std::vector<Color32>& palette,
                              PaletteDirection direction);

}  // namespace pyrelume
