#pragma once

#include <complex>
#include <memory>
#include <vector>

namespace pyrelume::stacking {

// The shift of a patch of a frame against the same patch of the reference, to a part of a
// pixel, by phase correlation over square patches of one size: a feature at (x, y) in the
// reference's patch lies at (x + dx, y + dy) in the frame's.
struct PatchShift {
    double dx = 0;
    double dy = 0;
    // How far the correlation's peak stands out: the peak over the highest value beyond the
    // peak's own neighbourhood. Patches that match give 2 or more; chance gives about 1.
    double clarity = 0;
};

// The reference's spectra, one a patch, taken once; the shifts of frames' patches against them
// may then be measured from several threads, each with its own workspace.
class PatchCorrelator {
public:
    explicit PatchCorrelator(int size);
    ~PatchCorrelator();
    PatchCorrelator(const PatchCorrelator&) = delete;
    PatchCorrelator& operator=(const PatchCorrelator&) = delete;

    int size() const { return size_; }
    // The spectrum of a reference patch of size x size samples.
    std::vector<std::complex<float>> spectrumOf(const float* patch) const;

    // Room for one thread's transforms.
    class Workspace {
    public:
        explicit Workspace(const PatchCorrelator& correlator);
        ~Workspace();
        Workspace(const Workspace&) = delete;
        Workspace& operator=(const Workspace&) = delete;

    private:
        friend class PatchCorrelator;
        float* real_;
        std::complex<float>* spectrum_;
    };

    PatchShift shiftOf(const std::vector<std::complex<float>>& reference, const float* patch,
                       Workspace& workspace) const;

private:
    void transform(const float* patch, float* real, std::complex<float>* spectrum) const;

    int size_;
    std::vector<float> window_;
    std::vector<float> lowPass_;
    struct Plans;
    std::unique_ptr<Plans> plans_;
};

}  // namespace pyrelume::stacking
