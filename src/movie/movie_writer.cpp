#include "movie/movie_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string_view>

#include "image/leftovers.h"
#include "movie/ffmpeg_handles.h"
#include "palette_index.h"

extern "C" {
#include <libavutil/log.h>
}

namespace pyrelume {
namespace {

struct FormatTraits {
    const char* extension;
    const char* muxer;
    const char* encoder;
    AVPixelFormat pixelFormat;
    int defaultQuality;
    int maxQuality;
    double maxFps;
};

// The rate factors are chosen on 40 aligned 1024 x 1024 coloured full-disk frames with a little
// noise: H.264 at 22 makes 72 kB and VP9 at 32 makes 15 kB, each frame within 41 dB of the one
// given. Below them the files grow fast for no visible gain, as the encoder starts to keep the
// noise; the decoded frames stay near 41 dB whatever the rate, what 4:2:0 colour and the
// smoothed noise cost.
//
// A GIF counts time in hundredths of a second, and browsers play delays under two of them as
// ten: beyond 50 frames a second a GIF would play slower, not faster.
const FormatTraits& traitsOf(MovieFormat format) {
    static const FormatTraits mp4{.extension = ".mp4",
                                  .muxer = "mp4",
                                  .encoder = "libx264",
                                  .pixelFormat = AV_PIX_FMT_YUV420P,
                                  .defaultQuality = 22,
                                  .maxQuality = 51,
                                  .maxFps = kMaxMovieFps};
    static const FormatTraits webm{.extension = ".webm",
                                   .muxer = "webm",
                                   .encoder = "libvpx-vp9",
                                   .pixelFormat = AV_PIX_FMT_YUV420P,
                                   .defaultQuality = 32,
                                   .maxQuality = 63,
                                   .maxFps = kMaxMovieFps};
    static const FormatTraits gif{.extension = ".gif",
                                  .muxer = "gif",
                                  .encoder = "gif",
                                  .pixelFormat = AV_PIX_FMT_PAL8,
                                  .defaultQuality = 0,
                                  .maxQuality = 0,
                                  .maxFps = 50};
    switch (format) {
        case MovieFormat::Mp4:
            return mp4;
        case MovieFormat::WebM:
            return webm;
        case MovieFormat::Gif:
            break;
    }
    return gif;
}

// FFmpeg's own messages would go to the terminal; this library never prints. The last error
// among them, which often says more than the error code (x264's "width not divisible by 2"),
// is kept for the reason of the failure that follows it.
thread_local std::string lastFfmpegMessage;

void keepFfmpegErrors(void* context, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_ERROR) {
        return;
    }
    char line[1024];
    int printPrefix = 1;
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &printPrefix);
    lastFfmpegMessage = line;
    while (!lastFfmpegMessage.empty() &&
           std::isspace(static_cast<unsigned char>(lastFfmpegMessage.back()))) {
        lastFfmpegMessage.pop_back();
    }
}

void silenceFfmpeg() {
    static std::once_flag silenced;
    std::call_once(silenced, [] { av_log_set_callback(keepFfmpegErrors); });
}

std::string ffmpegReason(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    std::string reason = text;
    if (!lastFfmpegMessage.empty()) {
        reason += " (" + lastFfmpegMessage + ")";
        lastFfmpegMessage.clear();
    }
    return reason;
}

std::filesystem::path folderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// A hidden name beside the movie that no other writer, in this process or another, is using.
std::filesystem::path temporaryNameFor(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    return folderOf(path) / ("." + path.filename().string() + "." + std::to_string(::getpid()) +
                             "-" + std::to_string(counter++) + ".tmp");
}

// Creates the temporary file empty and notes it as a leftover; returns errno on failure.
int createNotedTemporary(const std::filesystem::path& path, std::filesystem::path& temporary) {
    for (int attempt = 0;; ++attempt) {
        temporary = temporaryNameFor(path);
        int error = 0;
        makeNoted([&]() -> std::optional<std::filesystem::path> {
            const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                error = errno;
                return std::nullopt;
            }
            ::close(fd);
            return temporary;
        });
        if (error != EEXIST || attempt == 100) {
            return error;
        }
    }
}

// Without this the rename may be lost in a crash though the data is safe; a file or folder that
// cannot be synced is therefore no reason to fail.
void syncToDisk(const std::filesystem::path& path, int flags) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

struct DictionaryFree {
    void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};
// The output's file is closed with it; avio_closep leaves a context without one alone.
struct OutputFree {
    void operator()(AVFormatContext* output) const {
        avio_closep(&output->pb);
        avformat_free_context(output);
    }
};

// The hidden file a movie is written to until it is complete: removed with this object unless
// it has been moved into place.
class Temporary {
public:
    explicit Temporary(const std::filesystem::path& path) : path_(path) {}
    ~Temporary() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
            forgetNoted(path_);
        }
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Once renamed, the name is the movie's and no longer ours to remove.
    void renamed() {
        forgetNoted(path_);
        path_.clear();
    }

private:
    std::filesystem::path path_;
};

using Dictionary = std::unique_ptr<AVDictionary, DictionaryFree>;

Dictionary dictionaryOf(std::initializer_list<std::pair<const char*, const char*>> entries) {
    AVDictionary* dictionary = nullptr;
    for (const auto& [key, value] : entries) {
        av_dict_set(&dictionary, key, value, 0);
    }
    return Dictionary(dictionary);
}

std::vector<Color32> greyRamp() {
    std::vector<Color32> palette(256);
    for (int level = 0; level < 256; ++level) {
        const auto byte = static_cast<std::uint8_t>(level);
        palette[level] = color32(0xFF, byte, byte, byte);
    }
    return palette;
}

}  // namespace

std::optional<MovieFormat> movieFormatOf(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (MovieFormat format : {MovieFormat::Mp4, MovieFormat::WebM, MovieFormat::Gif}) {
        if (extension == traitsOf(format).extension) {
            return format;
        }
    }
    return std::nullopt;
}

std::optional<std::string> movieProblem(const std::filesystem::path& path) {
    const std::string name = path.string();
    const std::optional<MovieFormat> format = movieFormatOf(path);
    if (!format) {
        return "Cannot write movie " + name +
               ": its extension names no movie format (.mp4, .webm, .gif)";
    }
    const FormatTraits& traits = traitsOf(*format);
    if (!avcodec_find_encoder_by_name(traits.encoder) ||
        !av_guess_format(traits.muxer, nullptr, nullptr)) {
        return "Cannot write movie " + name + ": this FFmpeg has no " + traits.encoder + " encoder";
    }
    const std::filesystem::path folder = folderOf(path);
    std::error_code error;
    if (!std::filesystem::exists(folder, error)) {
        return "Cannot write movie " + name + ": the folder " + folder.string() + " does not exist";
    }
    if (!std::filesystem::is_directory(folder, error)) {
        return "Cannot write movie " + name + ": " + folder.string() + " is not a folder";
    }
    if (std::filesystem::is_directory(path, error)) {
        return "Cannot write movie " + name + ": a folder has that name";
    }
    std::filesystem::path probe;
    if (const int failure = createNotedTemporary(path, probe); failure != 0) {
        return "Cannot write movie " + name + ": the folder " + folder.string() +
               " is not writable (" + std::strerror(failure) + ")";
    }
    ::unlink(probe.c_str());
    forgetNoted(probe);
    return std::nullopt;
}

std::optional<std::string> movieSettingsProblem(MovieFormat format, const MovieSettings& settings) {
    const FormatTraits& traits = traitsOf(format);
    if (!(settings.fps > 0 && settings.fps <= traits.maxFps)) {
        return "the frame rate must be above 0 and at most " +
               std::to_string(static_cast<int>(traits.maxFps)) + " frames a second for " +
               traits.muxer;
    }
    if (settings.quality < 0 || settings.quality > traits.maxQuality) {
        const std::string given = std::to_string(settings.quality);
        if (traits.maxQuality == 0) {
            return std::string("a ") + traits.muxer +
                   " keeps its palette's colours exactly, so it has no quality to choose: it "
                   "takes only 0, the default, not " +
                   given;
        }
        return "the quality must be 0 (the default) or 1 to " + std::to_string(traits.maxQuality) +
               " for " + traits.muxer + ", not " + given;
    }
    if (settings.palette.size() > 256) {
        return "a GIF's palette holds at most 256 colours, not " +
               std::to_string(settings.palette.size());
    }
    return std::nullopt;
}

int defaultQuality(MovieFormat format) {
    return traitsOf(format).defaultQuality;
}

class MovieWriter::Encoder {
public:
    Encoder(const std::filesystem::path& path, int width, int height,
            const MovieSettings& settings);
    // A muxer whose file was begun holds packets until its trailer is written (the GIF muxer
    // keeps the last frame to set its delay): an abandoned movie still writes it, into the
    // temporary that goes with it, so nothing is left allocated.
    ~Encoder() {
        if (trailerOwed_) {
            av_write_trailer(output_.get());
        }
    }

    void add(const Bitmap32& frame);
    void finish();
    int framesWritten() const { return framesWritten_; }

private:
    enum class State { Open, Finished, Abandoned };

    [[noreturn]] void fail(const std::string& reason, WriteFault fault = WriteFault::Other) const {
        throw MovieError("Cannot write movie " + path_.string() + ": " + reason, fault);
    }
    // Checks an FFmpeg call; a failure abandons the movie.
    void check(int result, std::string_view doing);
    void checkSettings(const MovieSettings& settings) const;
    void openEncoder(const MovieSettings& settings);
    void openOutput();
    void fillPalettised(const Bitmap32& frame);
    void fillYuv(const Bitmap32& frame);
    // Sends a frame (nothing: the end) and writes every packet the encoder has ready.
    void encode(const AVFrame* frame);

    std::filesystem::path path_;
    MovieFormat format_;
    const FormatTraits& traits_;
    int width_;
    int height_;
    // H.264 in 4:2:0 needs even sides; the frame's last column and row are repeated to fill them.
    int codedWidth_ = width_;
    int codedHeight_ = height_;
    State state_ = State::Open;
    bool trailerOwed_ = false;
    int framesWritten_ = 0;

    std::vector<Color32> palette_;
    std::optional<PaletteIndex> paletteIndex_;
    std::vector<Color32> padded_;  // an odd-sided frame with its last column and row repeated

    // Declared before the output, so that the file is closed before it is removed.
    std::optional<Temporary> temporary_;
    std::unique_ptr<AVFormatContext, OutputFree> output_;
    CodecContextHandle codec_;
    AVStream* stream_ = nullptr;
    FrameHandle picture_;
    PacketHandle packet_;
    ScalerHandle scaler_;
};

MovieWriter::Encoder::Encoder(const std::filesystem::path& path, int width, int height,
                              const MovieSettings& settings)
    : path_(path),
      format_(movieFormatOf(path).value_or(MovieFormat::Mp4)),
      traits_(traitsOf(format_)),
      width_(width),
      height_(height) {
    silenceFfmpeg();
    lastFfmpegMessage.clear();
    if (const std::optional<std::string> problem = movieProblem(path)) {
        throw MovieError(*problem);
    }
    checkSettings(settings);
    if (format_ == MovieFormat::Mp4) {
        codedWidth_ += width_ % 2;
        codedHeight_ += height_ % 2;
    }
    // A run ended by SIGKILL during its encoding left its half movie: this one takes it away.
    removeTemporariesOfEndedRuns(path_);
    std::filesystem::path temporary;
    if (const int failure = createNotedTemporary(path_, temporary); failure != 0) {
        fail(std::strerror(failure), writeFaultOf(failure));
    }
    temporary_.emplace(temporary);
    openEncoder(settings);
    openOutput();
}

void MovieWriter::Encoder::checkSettings(const MovieSettings& settings) const {
    if (width_ < 1 || height_ < 1 || width_ > kMaxMovieSide || height_ > kMaxMovieSide) {
        fail("a movie of " + std::to_string(width_) + " x " + std::to_string(height_) +
             " pixels cannot be made; each side must be 1 to " + std::to_string(kMaxMovieSide));
    }
    if (const std::optional<std::string> problem = movieSettingsProblem(format_, settings)) {
        fail(*problem);
    }
}

void MovieWriter::Encoder::check(int result, std::string_view doing) {
    if (result < 0) {
        state_ = State::Abandoned;
        // FFmpeg gives the system's errors as negative error numbers.
        fail(std::string(doing) + ": " + ffmpegReason(result), writeFaultOf(AVUNERROR(result)));
    }
}

void MovieWriter::Encoder::openEncoder(const MovieSettings& settings) {
    const AVCodec* codec = avcodec_find_encoder_by_name(traits_.encoder);
    codec_.reset(avcodec_alloc_context3(codec));
    picture_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!codec_ || !picture_ || !packet_) {
        fail("out of memory");
    }
    // 1001 x 1000 keeps the NTSC rates such as 29.97 exact.
    const AVRational frameRate = av_d2q(settings.fps, 1001 * 1000);
    codec_->width = codedWidth_;
    codec_->height = codedHeight_;
    codec_->pix_fmt = traits_.pixelFormat;
    codec_->time_base = av_inv_q(frameRate);
    codec_->framerate = frameRate;
    codec_->thread_count = 2;
    const std::string quality =
        std::to_string(settings.quality > 0 ? settings.quality : traits_.defaultQuality);
    Dictionary options;
    switch (format_) {
        case MovieFormat::Mp4:
            // A night's frames are alike and mostly smooth sky and disk: on 40 synthetic 1024-px
            // frames veryfast kept the worst frame within 0.15 dB of medium, in a smaller file,
            // and shortened a whole night by about 8 %.
            options = dictionaryOf({{"crf", quality.c_str()}, {"preset", "veryfast"}});
            break;
        case MovieFormat::WebM:
            // A bit rate of 0 makes the rate factor the only target. cpu-used 4 is libvpx's
            // quicker end of its good-quality speeds, and row-mt lets both threads work on one
            // frame.
            codec_->bit_rate = 0;
            options = dictionaryOf({{"crf", quality.c_str()},
                                    {"deadline", "good"},
                                    {"cpu-used", "4"},
                                    {"row-mt", "1"}});
            break;
        case MovieFormat::Gif:
            palette_ = settings.palette.empty() ? greyRamp() : settings.palette;
            for (Color32& colour : palette_) {
                colour = withAlpha(colour, 0xFF);  // a colour with alpha would become transparent
            }
            paletteIndex_.emplace(palette_);
            break;
    }
    if (format_ != MovieFormat::Gif) {
        // Players assume BT.709 for HD pictures and would shift the colours of anything else
        // unless told; so every size is converted and labelled so, in the range they expect.
        codec_->colorspace = AVCOL_SPC_BT709;
        codec_->color_primaries = AVCOL_PRI_BT709;
        codec_->color_trc = AVCOL_TRC_IEC61966_2_1;
        codec_->color_range = AVCOL_RANGE_MPEG;
        scaler_.reset(sws_getContext(codedWidth_, codedHeight_, AV_PIX_FMT_RGB32, codedWidth_,
                                     codedHeight_, traits_.pixelFormat,
                                     SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr,
                                     nullptr, nullptr));
        if (!scaler_) {
            fail("the colour conversion cannot be set up");
        }
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(scaler_.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    }
    const AVOutputFormat* muxer = av_guess_format(traits_.muxer, nullptr, nullptr);
    if (muxer->flags & AVFMT_GLOBALHEADER) {
        codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    AVDictionary* rawOptions = options.release();
    const int opened = avcodec_open2(codec_.get(), codec, &rawOptions);
    options.reset(rawOptions);
    check(opened, std::string("the ") + traits_.encoder + " encoder cannot start");

    picture_->format = traits_.pixelFormat;
    picture_->width = codedWidth_;
    picture_->height = codedHeight_;
    check(av_frame_get_buffer(picture_.get(), 0), "out of memory");
}

void MovieWriter::Encoder::openOutput() {
    AVFormatContext* output = nullptr;
    check(
        avformat_alloc_output_context2(&output, nullptr, traits_.muxer, temporary_->path().c_str()),
        "the file cannot be set up");
    output_.reset(output);
    stream_ = avformat_new_stream(output, nullptr);
    if (!stream_) {
        fail("out of memory");
    }
    check(avcodec_parameters_from_context(stream_->codecpar, codec_.get()), "out of memory");
    stream_->time_base = codec_->time_base;
    stream_->avg_frame_rate = codec_->framerate;
    check(avio_open(&output->pb, temporary_->path().c_str(), AVIO_FLAG_WRITE),
          "the file cannot be opened");
    // The index goes before the frames, so that a browser plays an MP4 while it loads; a GIF
    // loops forever.
    Dictionary options = format_ == MovieFormat::Mp4   ? dictionaryOf({{"movflags", "+faststart"}})
                         : format_ == MovieFormat::Gif ? dictionaryOf({{"loop", "0"}})
                                                       : Dictionary();
    AVDictionary* rawOptions = options.release();
    const int written = avformat_write_header(output, &rawOptions);
    options.reset(rawOptions);
    check(written, "the file's header cannot be written");
    trailerOwed_ = true;
}

void MovieWriter::Encoder::fillPalettised(const Bitmap32& frame) {
    std::memcpy(picture_->data[1], palette_.data(), palette_.size() * sizeof(Color32));
    for (int y = 0; y < height_; ++y) {
        const Color32* source = frame.row(y);
        std::uint8_t* target =
            picture_->data[0] + static_cast<std::ptrdiff_t>(y) * picture_->linesize[0];
        // Neighbours mostly share a colour: the last one found is asked first.
        Color32 previous = source[0];
        std::uint8_t previousIndex = paletteIndex_->indexOf(previous);
        for (int x = 0; x < width_; ++x) {
            if (source[x] != previous) {
                previous = source[x];
                previousIndex = paletteIndex_->indexOf(previous);
            }
            target[x] = previousIndex;
        }
    }
}

void MovieWriter::Encoder::fillYuv(const Bitmap32& frame) {
    const Color32* pixels = frame.pixels().data();
    if (codedWidth_ != width_ || codedHeight_ != height_) {
        padded_.resize(static_cast<std::size_t>(codedWidth_) * codedHeight_);
        for (int y = 0; y < codedHeight_; ++y) {
            const Color32* source = frame.row(std::min(y, height_ - 1));
            Color32* target = padded_.data() + static_cast<std::ptrdiff_t>(y) * codedWidth_;
            std::copy(source, source + width_, target);
            std::fill(target + width_, target + codedWidth_, source[width_ - 1]);
        }
        pixels = padded_.data();
    }
    const std::uint8_t* planes[] = {reinterpret_cast<const std::uint8_t*>(pixels)};
    const int strides[] = {codedWidth_ * static_cast<int>(sizeof(Color32))};
    sws_scale(scaler_.get(), planes, strides, 0, codedHeight_, picture_->data, picture_->linesize);
}

void MovieWriter::Encoder::add(const Bitmap32& frame) {
    if (state_ != State::Open) {
        fail(state_ == State::Finished ? "a frame was added after the movie was finished"
                                       : "a frame was added after an earlier failure");
    }
    if (frame.width() != width_ || frame.height() != height_) {
        fail("a frame of " + std::to_string(frame.width()) + " x " +
             std::to_string(frame.height()) + " pixels does not fit a movie of " +
             std::to_string(width_) + " x " + std::to_string(height_));
    }
    // The encoder may still hold the previous picture.
    check(av_frame_make_writable(picture_.get()), "out of memory");
    if (format_ == MovieFormat::Gif) {
        fillPalettised(frame);
    } else {
        fillYuv(frame);
    }
    picture_->pts = framesWritten_;
    encode(picture_.get());
    ++framesWritten_;
}

void MovieWriter::Encoder::encode(const AVFrame* frame) {
    check(avcodec_send_frame(codec_.get(), frame), "the encoder failed");
    for (;;) {
        const int received = avcodec_receive_packet(codec_.get(), packet_.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
            return;
        }
        check(received, "the encoder failed");
        av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        check(av_interleaved_write_frame(output_.get(), packet_.get()), "writing failed");
    }
}

void MovieWriter::Encoder::finish() {
    if (state_ != State::Open) {
        fail(state_ == State::Finished ? "the movie was already finished"
                                       : "the movie was abandoned after an earlier failure");
    }
    if (framesWritten_ == 0) {
        fail("a movie needs at least one frame");
    }
    encode(nullptr);
    trailerOwed_ = false;
    check(av_write_trailer(output_.get()), "the file's index cannot be written");
    check(avio_closep(&output_->pb), "writing failed");
    syncToDisk(temporary_->path(), 0);
    std::error_code error;
    std::filesystem::rename(temporary_->path(), path_, error);
    if (error) {
        state_ = State::Abandoned;
        fail(error.message(), writeFaultOf(error));
    }
    temporary_->renamed();
    state_ = State::Finished;
    syncToDisk(folderOf(path_), O_DIRECTORY);
}

MovieWriter::MovieWriter(const std::filesystem::path& path, int width, int height,
                         const MovieSettings& settings)
    : encoder_(std::make_unique<Encoder>(path, width, height, settings)) {}

MovieWriter::~MovieWriter() = default;

void MovieWriter::add(const Bitmap32& frame) {
    encoder_->add(frame);
}

void MovieWriter::finish() {
    encoder_->finish();
}

int MovieWriter::framesWritten() const {
    return encoder_->framesWritten();
}

}  // namespace pyrelume
