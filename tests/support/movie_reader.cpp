/*
 * Decodes the video stream of a movie and passes its frames to a callback as RGB bitmaps.
 * readMovie opens the file, sets up the decoder, then feeds it packet by packet and drains it
 * after each one; FrameConverter turns each decoded frame into a Bitmap32. FFmpeg's error codes
 * become exceptions in check.
 */
#include "movie_reader.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "movie/ffmpeg_handles.h"

namespace pyrelume::fixtures {
namespace {

struct InputClose {
    // avformat_close_input wants the address of a pointer so that it can null it; here that is
    // only the deleter's own copy.
    void operator()(AVFormatContext* input) const { avformat_close_input(&input); }
};

// FFmpeg reports failure by negative values, so a result that carries data, such as a stream
// index, passes through unharmed.
void check(int result, const std::filesystem::path& path, const char* doing) {
    if (result < 0) {
        char reason[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(result, reason, sizeof reason);
        throw std::runtime_error(path.string() + ": " + doing + ": " + reason);
    }
}

class FrameConverter {
public:
    Bitmap32 toRgb(const AVFrame& frame) {
        const auto format = static_cast<AVPixelFormat>(frame.format);
        // sws_getCachedContext returns the same context or frees it and makes another when size or
        // format changed. Ownership is therefore released first, or reset would free it a second
        // time.
        scaler_.reset(sws_getCachedContext(scaler_.release(), frame.width, frame.height, format,
                                           frame.width, frame.height, AV_PIX_FMT_RGB32,
                                           SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                           nullptr, nullptr, nullptr));
        // A frame that declares anything but BT.709, or nothing, is converted with swscale's
        // default matrix, that of BT.601.
        const int matrix = frame.colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
        const int* coefficients = sws_getCoefficients(matrix);
        // The 1 flags mean full range, which the output always has. Brightness 0 and 1 << 16 for
        // contrast and saturation, 1.0 in 16.16 fixed point, leave the picture unchanged.
        sws_setColorspaceDetails(scaler_.get(), coefficients,
                                 frame.color_range == AVCOL_RANGE_JPEG ? 1 : 0, coefficients, 1, 0,
                                 1 << 16, 1 << 16);
        Bitmap32 rgb(frame.width, frame.height);
        std::uint8_t* planes[] = {reinterpret_cast<std::uint8_t*>(rgb.pixels().data())};
        const int strides[] = {frame.width * 4};
        sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
        for (Color32& pixel : rgb.pixels()) {
            pixel = withAlpha(pixel, 0xFF);
        }
        return rgb;
    }

private:
    ScalerHandle scaler_;
};

}  // namespace

MovieFacts readMovie(const std::filesystem::path& path,
                     const std::function<void(const Bitmap32&)>& onFrame) {
    AVFormatContext* opened = nullptr;
    check(avformat_open_input(&opened, path.c_str(), nullptr, nullptr), path, "open");
    // Takes ownership only after the check: avformat_open_input leaves the pointer null when it
    // fails, so nothing leaks.
    std::unique_ptr<AVFormatContext, InputClose> input(opened);
    check(avformat_find_stream_info(input.get(), nullptr), path, "stream info");
    const AVCodec* codec = nullptr;
    const int streamIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    check(streamIndex, path, "video stream");
    const AVStream* stream = input->streams[streamIndex];

    CodecContextHandle decoder(avcodec_alloc_context3(codec));
    check(avcodec_parameters_to_context(decoder.get(), stream->codecpar), path, "parameters");
    check(avcodec_open2(decoder.get(), codec, nullptr), path, "decoder");

    // The average rate has a numerator of 0 when unknown, and then the stream's base rate stands
    // in. A rate of 30000/1001 gives about 29.97.
    MovieFacts facts{.width = decoder->width,
                     .height = decoder->height,
                     .fps = av_q2d(stream->avg_frame_rate.num != 0 ? stream->avg_frame_rate
                                                                   : stream->r_frame_rate)};
    PacketHandle packet(av_packet_alloc());
    FrameHandle frame(av_frame_alloc());
    FrameConverter converter;
    // One packet may yield no frame or several, so this reads until the decoder wants more input
    // (EAGAIN) or has been flushed (EOF). Emptying it each time also means that the next send is
    // not refused with EAGAIN.
    const auto drain = [&] {
        for (;;) {
            const int received = avcodec_receive_frame(decoder.get(), frame.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
                return;
            }
            check(received, path, "decode");
            onFrame(converter.toRgb(*frame));
            ++facts.frames;
        }
    };
    for (;;) {
        const int read = av_read_frame(input.get(), packet.get());
        if (read == AVERROR_EOF) {
            break;
        }
        check(read, path, "read");
        if (packet->stream_index == streamIndex) {
            check(avcodec_send_packet(decoder.get(), packet.get()), path, "decode");
            drain();
        }
        // av_read_frame hands over a reference to the packet's data, which must be dropped for
        // packets of other streams too.
        av_packet_unref(packet.get());
    }
    // A null packet starts the flush. Without it, frames the decoder still holds back for
    // reordering would be lost.
    check(avcodec_send_packet(decoder.get(), nullptr), path, "decode");
    drain();
    return facts;
}

}  // namespace pyrelume::fixtures
