// Compares two pictures of the same size sample by sample at full depth:
//   compare16 A B
// prints the RMS of A - B as a percentage of the RMS of B, and the largest difference.

#include <cmath>
#include <cstdlib>
#include <iostream>

#include "image/source16.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: compare16 A B\n";
        return 2;
    }
    try {
        const pyrelume::Image16 a = pyrelume::decodeSource16(argv[1]);
        const pyrelume::Image16 b = pyrelume::decodeSource16(argv[2]);
        if (a.width() != b.width() || a.height() != b.height() || a.channels() != b.channels()) {
            std::cerr << "compare16: the pictures differ in size\n";
            return 1;
        }
        double difference = 0;
        double reference = 0;
        int largest = 0;
        for (std::size_t i = 0; i < a.samples().size(); ++i) {
            const int d = a.samples()[i] - b.samples()[i];
            difference += double(d) * d;
            reference += double(b.samples()[i]) * b.samples()[i];
            largest = std::max(largest, std::abs(d));
        }
        std::cout << "rms " << 100.0 * std::sqrt(difference / reference) << " % largest " << largest
                  << '\n';
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "compare16: " << error.what() << '\n';
        return 1;
    }
}
