// Writes the program's icon into a hicolor icon theme folder: PNG pictures of the usual
// sizes and the scalable SVG. The build runs it with the theme folder as its only argument.

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "icon.h"
#include "image/atomic_file.h"
#include "image/png_writer.h"

int main(int argc, char** argv) {
    using namespace pyrelume;
    if (argc != 3) {
        std::cerr << "usage: make-icon <hicolor folder> <icon name>\n";
        return 2;
    }
    try {
        const std::filesystem::path theme = argv[1];
        const std::string file = std::string(argv[2]);
        for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
            const std::string sizeName = std::to_string(size) + "x" + std::to_string(size);
            const std::filesystem::path folder = theme / sizeName / "apps";
            std::filesystem::create_directories(folder);
            writeFileAtomically((folder / (file + ".png")).string(),
                                encodePng(assets::renderIcon(size), PngChannels::Rgba));
        }
        const std::filesystem::path scalable = theme / "scalable" / "apps";
        std::filesystem::create_directories(scalable);
        const std::string svg = assets::iconSvg();
        writeFileAtomically((scalable / (file + ".svg")).string(),
                            {reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()});
    } catch (const std::exception& error) {
        std::cerr << "make-icon: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
