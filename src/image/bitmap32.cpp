/*
 * Keeps pixels in reference-counted storages that several bitmaps may share, either as 32-bit
 * colours or as gray bytes with one alpha for the whole picture. Readers use the shared storage as
 * it is; writers first pass through fill, ownGray or writableColour, which give the bitmap a
 * storage of its own when others hold it too. Writing colours turns a gray bitmap into a colour
 * one, while reading colours only adds a converted copy beside the gray bytes. Bitmaps without
 * pixels have no storage, so a null storage must be handled wherever such a bitmap can arrive.
 */
#include "image/bitmap32.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "image/errors.h"
#include "image/picture_memory.h"

namespace pyrelume {

// Zero sides are accepted. The product is evaluated only after both sides have passed their own
// limit, so huge values from a file header are refused before they are multiplied.
void checkImageSize(long long width, long long height) {
    if (width < 0 || height < 0) {
        throw ImageSizeError("invalid image size " + std::to_string(width) + " x " +
                             std::to_string(height));
    }
    if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels) {
        throw ImageSizeError("image of " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels is larger than the 268435456 pixels (16384 x 16384) "
                             "this program accepts");
    }
}

namespace {

// Numbers start at 1. Relaxed ordering is enough because the numbers only have to differ; they
// order no other memory access.
std::uint64_t nextStoreNumber() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

// The pixels of one or more bitmaps. A colour storage holds only `colour`. A gray storage
// holds `gray` and `alpha`, and makes `colour` from them once, the first time a reader asks
// for Color32 rows; a storage is never written while shared, so the two always agree.
struct Bitmap32::Storage {
    explicit Storage(std::size_t pixelCount) : count(pixelCount) {}

    std::size_t count;
    // A store is written only while it is not shared, so its count needs no atomics: a
    // write access costs one increment even when it comes once a pixel.
    const std::uint64_t number = nextStoreNumber();
    std::uint64_t writes = 0;
    PictureArray<Color32> colour;
    PictureArray<std::uint8_t> gray;
    std::uint8_t alpha = 0;
    // A once_flag cannot be reset, so a gray storage whose colours went stale has to be replaced,
    // not reused; ownGray does that.
    std::once_flag colourMade;

    static std::shared_ptr<Storage> makeColour(std::size_t count) {
        auto storage = std::make_shared<Storage>(count);
        storage->colour = makePictureArray<Color32>(count);
        return storage;
    }
    static std::shared_ptr<Storage> makeGray(std::size_t count, std::uint8_t alpha) {
        auto storage = std::make_shared<Storage>(count);
        storage->gray = makePictureArray<std::uint8_t>(count);
        storage->alpha = alpha;
        return storage;
    }

    void grayToColour(Color32* out) const {
        const Color32 opaque = Color32{alpha} << 24;
        for (std::size_t i = 0; i < count; ++i) {
            // The product repeats the gray byte in all three colour channels: gray 0x80 with alpha
            // 255 gives 0xFF808080.
            out[i] = opaque | gray[i] * 0x010101u;
        }
    }
    const Color32* readableColour() {
        if (gray) {
            // Threads reading bitmaps that share this storage may arrive together: one converts,
            // the others wait for it. If the allocation throws, the flag stays unset and the next
            // reader tries again.
            std::call_once(colourMade, [this] {
                colour = makePictureArray<Color32>(count);
                grayToColour(colour.get());
            });
        }
        return colour.get();
    }
};

Bitmap32::Bitmap32(int width, int height, Color32 fill) {
    setSize(width, height, fill);
}

// The source becomes 0 x 0, so that its size agrees with the storage it no longer has.
Bitmap32::Bitmap32(Bitmap32&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      storage_(std::move(other.storage_)) {}

Bitmap32& Bitmap32::operator=(Bitmap32&& other) noexcept {
    if (this != &other) {
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        storage_ = std::move(other.storage_);
    }
    return *this;
}

Bitmap32 Bitmap32::gray(int width, int height, std::uint8_t alpha) {
    checkImageSize(width, height);
    Bitmap32 bitmap;
    bitmap.width_ = width;
    bitmap.height_ = height;
    // A bitmap with one zero side keeps its other side but gets no storage.
    if (bitmap.pixelCount() > 0) {
        bitmap.storage_ = Storage::makeGray(bitmap.pixelCount(), alpha);
    }
    return bitmap;
}

void Bitmap32::setSize(int width, int height, Color32 fill) {
    // Throws before anything changes, so a refused size leaves the old picture intact.
    checkImageSize(width, height);
    width_ = width;
    height_ = height;
    // Lets go of the old pixels before allocating, so that both pictures need not be in memory at
    // once. The new storage is a colour one even if the old one was gray.
    storage_.reset();
    if (pixelCount() > 0) {
        storage_ = Storage::makeColour(pixelCount());
        std::fill_n(storage_->colour.get(), pixelCount(), fill);
    }
}

void Bitmap32::fill(Color32 color) {
    if (!storage_) {
        return;
    }
    if (storage_->gray || storage_.use_count() > 1) {
        storage_ = Storage::makeColour(pixelCount());  // the old pixels are all overwritten
    }
    ++storage_->writes;
    std::fill_n(storage_->colour.get(), pixelCount(), color);
}

void Bitmap32::clear() {
    storage_.reset();
    width_ = 0;
    height_ = 0;
}

// Needs a bitmap with pixels and a position inside it. Gray is widened for this one pixel, without
// making colour rows for the whole picture.
Color32 Bitmap32::pixel(int x, int y) const {
    const Storage& storage = *storage_;
    if (storage.gray) {
        return (Color32{storage.alpha} << 24) | storage.gray[index(x, y)] * 0x010101u;
    }
    return storage.colour[index(x, y)];
}

void Bitmap32::setPixel(int x, int y, Color32 color) {
    // The bitmap stays gray only if the colour can be stored as gray with the common alpha. With
    // alpha 255, 0xFF404040 is stored as 0x40, but 0xFF404041 converts the whole bitmap to colour.
    if (isGray() && alphaOf(color) == storage_->alpha && redOf(color) == greenOf(color) &&
        greenOf(color) == blueOf(color)) {
        grayRow(y)[x] = blueOf(color);
        return;
    }
    writableColour()[index(x, y)] = color;
}

bool Bitmap32::isGray() const {
    return storage_ && storage_->gray;
}

std::uint8_t Bitmap32::grayAlpha() const {
    assert(isGray());
    return storage_->alpha;
}

const std::uint8_t* Bitmap32::grayRow(int y) const {
    assert(isGray());
    return storage_->gray.get() + index(0, y);
}

std::uint8_t* Bitmap32::grayRow(int y) {
    assert(isGray());
    // May replace the storage, so the row address is taken only afterwards.
    ownGray();
    return storage_->gray.get() + index(0, y);
}

void Bitmap32::setGrayAlpha(std::uint8_t alpha) {
    assert(isGray());
    // Setting the same alpha again neither detaches a shared storage nor counts as a write.
    if (storage_->alpha != alpha) {
        ownGray();
        storage_->alpha = alpha;
    }
}

void Bitmap32::ownGray() {
    // Colour rows made for readers would go stale: the written bitmap gets a storage of its
    // own without them.
    if (storage_.use_count() > 1) {
        auto own = Storage::makeGray(pixelCount(), storage_->alpha);
        std::memcpy(own->gray.get(), storage_->gray.get(), pixelCount());
        storage_ = std::move(own);
    } else if (storage_->colour) {
        // As the only owner, the bitmap can move its gray bytes instead of copying them; the stale
        // colours go away with the old storage.
        auto own = std::make_shared<Storage>(pixelCount());
        own->gray = std::move(storage_->gray);
        own->alpha = storage_->alpha;
        storage_ = std::move(own);
    }
    ++storage_->writes;
}

const Color32* Bitmap32::readableColour() const {
    return storage_ ? storage_->readableColour() : nullptr;
}

// Counts as a write at each call, whether or not the caller then changes a pixel. Pointers taken
// earlier may be left behind when the storage is replaced.
Color32* Bitmap32::writableColour() {
    if (!storage_) {
        return nullptr;
    }
    const bool shared = storage_.use_count() > 1;
    if (storage_->gray) {
        auto own = std::make_shared<Storage>(pixelCount());
        // Colours already made for readers are taken over if nobody else can be reading them;
        // otherwise they are made afresh from the gray bytes.
        if (!shared && storage_->colour) {
            own->colour = std::move(storage_->colour);
        } else {
            own->colour = makePictureArray<Color32>(pixelCount());
            storage_->grayToColour(own->colour.get());
        }
        storage_ = std::move(own);
    } else if (shared) {
        auto own = Storage::makeColour(pixelCount());
        std::copy_n(storage_->colour.get(), pixelCount(), own->colour.get());
        storage_ = std::move(own);
    }
    ++storage_->writes;
    return storage_->colour.get();
}

// Bitmaps sharing a storage report the same version. A write raises the count or moves the bitmap
// to a storage with a new number, so a changed version does not prove that the pixels differ.
Bitmap32::ContentVersion Bitmap32::contentVersion() const {
    return storage_ ? ContentVersion{storage_->number, storage_->writes} : ContentVersion{};
}

bool Bitmap32::operator==(const Bitmap32& other) const {
    if (width_ != other.width_ || height_ != other.height_) {
        return false;
    }
    // Also keeps bitmaps without storage away from the comparisons below.
    if (storage_ == other.storage_ || pixelCount() == 0) {
        return true;
    }
    if (isGray() && other.isGray()) {
        return storage_->alpha == other.storage_->alpha &&
               std::memcmp(storage_->gray.get(), other.storage_->gray.get(), pixelCount()) == 0;
    }
    if (!isGray() && !other.isGray()) {
        return std::equal(storage_->colour.get(), storage_->colour.get() + pixelCount(),
                          other.storage_->colour.get());
    }
    // One side is gray and the other colour: pixel() compares them without converting the gray
    // one.
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            if (pixel(x, y) != other.pixel(x, y)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace pyrelume
