// The offered codecs, choosing an encoder and its bit rate, and the MP4 file: opening, colour
// conversion, encoding each frame at its time, and closing.

#include "app/plugins/recording/ffmpeg_avi_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "base/regular_file.h"

namespace avi_writer {

std::vector<std::string> availableCodecs() {
    return {"H264", "H265"};
}

std::shared_ptr<ICodec> createAviCodec(const std::string& name) {
    return std::make_shared<ffmpegVideo::ffmpegAviCodec>(name);
}

std::shared_ptr<IAviFile> createAviFile(std::filesystem::path& path, ICodec& codec, int width,
                                        int height, float fps, const OpenCheck& check) {
    return std::make_shared<ffmpegVideo::ffmpegAviFile>(path, codec, width, height, fps, check);
}

std::int64_t bitRate(int width, int height, float fps, int quality) {
    // Each step rounded to single precision, in this order, so that every build gives the same
    // number.
    const auto pixels = static_cast<float>(static_cast<std::int64_t>(width) * height *
                                           static_cast<std::int64_t>(fps));
    const float per_full_hd_24 = 1.0f / (1920.0f * 1080.0f * 24.0f);
    float quality_part = static_cast<float>(quality * quality) * 0.001f;
    quality_part = quality_part * 1000000.0f;
    quality_part = quality_part * pixels;
    quality_part = quality_part * per_full_hd_24;
    float base_part = pixels * per_full_hd_24;
    base_part = base_part * 500000.0f;
    return static_cast<std::int32_t>(quality_part + base_part);
}

} // namespace avi_writer

namespace ffmpegVideo {

namespace {

constexpr std::array<const char*, 4> codec_names{"H264", "H265", "WMV3", "RGB32"};

// Frame rates above this give no usable time base (frames per second x 1000 in an int).
constexpr float max_fps = 1000000.0f;

// What went wrong, in the system's words where FFmpeg passes on a system error ("No space left
// on device").
std::string errorText(int error) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(error, text.data(), text.size());
    return text.data();
}

// Debian's software encoders first: their private options (preset, tune, profile) are the ones
// set below. Another encoder of the format is the fall-back.
const AVCodec* findEncoder(int kind) {
    const bool hevc = kind == 1;
    if (const AVCodec* named = avcodec_find_encoder_by_name(hevc ? "libx265" : "libx264")) {
        return named;
    }
    return avcodec_find_encoder(hevc ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
}

} // namespace

ffmpegAviCodec::ffmpegAviCodec(const std::string& codec_name) {
    name = codec_name;
    const auto found = std::find_if(codec_names.begin(), codec_names.end(),
                                    [&](const char* known) { return name == known; });
    if (found == codec_names.end()) {
        throw std::runtime_error(fmt::format("AviCodec::AviCodec: Unknown codec name {}", name));
    }
    kind = static_cast<int>(found - codec_names.begin());
}

ffmpegAviFile::ffmpegAviFile(std::filesystem::path& path, const avi_writer::ICodec& codec,
                             int width_, int height_, float fps, const avi_writer::OpenCheck& check)
    : width(width_), height(height_) {
    // FFmpeg prints every encoder's settings and statistics by default; the program's console
    // keeps only its errors.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
    if (!(fps * 1000.0f >= 1.0f) || fps > max_fps) {
        fps = avi_writer::default_fps;
    }
    timeBaseDenominator = static_cast<int>(fps * 1000.0f);
    path.replace_extension(".mp4");

    // The encoders take even sizes only: an odd last column or row is left out.
    const int encoded_width = std::max(width, 0) & ~1;
    const int encoded_height = std::max(height, 0) & ~1;
    const AVRational time_base{1000, timeBaseDenominator};

    auto fail = [this](const std::string& text) {
        release();
        throw std::runtime_error(text);
    };

    outputFormat = av_guess_format(nullptr, path.filename().string().c_str(), nullptr);
    if (!outputFormat) {
        fail("Failed to create output format.");
    }
    if (avformat_alloc_output_context2(&formatContext, outputFormat, nullptr,
                                       path.string().c_str()) != 0) {
        fail("can't create output context");
    }
    encoder = findEncoder(codec.kind);
    if (!encoder) {
        fail("can't create codec");
    }
    stream = avformat_new_stream(formatContext, encoder);
    if (!stream) {
        fail("can't find format");
    }
    codecContext = avcodec_alloc_context3(encoder);
    if (!codecContext) {
        fail("can't create codec context");
    }

    AVCodecParameters* parameters = stream->codecpar;
    parameters->codec_type = AVMEDIA_TYPE_VIDEO;
    parameters->codec_id = encoder->id;
    parameters->width = encoded_width;
    parameters->height = encoded_height;
    parameters->format = AV_PIX_FMT_YUV420P;
    parameters->bit_rate = avi_writer::bitRate(encoded_width, encoded_height, fps, codec.quality);
    stream->time_base = time_base;
    if (avcodec_parameters_to_context(codecContext, parameters) < 0) {
        fail("Failed pass codec parameters to context");
    }

    codecContext->time_base = time_base;
    codecContext->framerate = AVRational{timeBaseDenominator, 1000};
    codecContext->gop_size = 12;
    // No B-frames: with them the encoder holds frames back, and a recording stopped by a failure
    // would lose them.
    codecContext->max_b_frames = 0;
    if (outputFormat->flags & AVFMT_GLOBALHEADER) {
        codecContext->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    // The encoder's own options; "zerolatency" turns off look-ahead and frame threading, so each
    // frame's packet comes out of the call that encoded it. H.265 gets its frame threads back
    // (as many as the encoder picks for the machine): within one frame it keeps too few cores
    // busy to take a full-HD camera's 30 frames a second. Its packets then come a few frames
    // late; close writes the last ones.
    av_opt_set(codecContext->priv_data, "preset", "ultrafast", 0);
    av_opt_set(codecContext->priv_data, "tune", "zerolatency", 0);
    av_opt_set(codecContext->priv_data, "profile", "main", 0);
    av_opt_set(codecContext->priv_data, "x265-params", "log-level=error:frame-threads=0", 0);

    if (avcodec_open2(codecContext, encoder, nullptr) < 0) {
        fail("Failed to open codec");
    }
    // After opening: the stream takes the encoder's headers (extradata) for the MP4 index.
    if (avcodec_parameters_from_context(stream->codecpar, codecContext) < 0) {
        fail("Failed get codec parameters from context");
    }

    if (!(outputFormat->flags & AVFMT_NOFILE)) {
        try {
            openFile(path, check);
        } catch (...) {
            release();
            throw;
        }
    }
    // Fragmented MP4: the index goes out with every group of pictures instead of once at the
    // end, so a recording cut short (full disk, medium gone, a crash) stays playable up to its
    // last complete fragment. FFmpeg's and GStreamer's demuxers, and the common players, read
    // this layout. Each packet is handed to the disk at once, so a finished fragment does not
    // wait in the I/O buffer.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    formatContext->flush_packets = 1;
    const int header = avformat_write_header(formatContext, &options);
    av_dict_free(&options);
    if (header < 0) {
        fail("Failed to write header");
    }

    frame = av_frame_alloc();
    if (!frame) {
        fail("Failed to allocate video frame");
    }
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = codecContext->width;
    frame->height = codecContext->height;
    if (const int result = av_frame_get_buffer(frame, 32); result < 0) {
        fail(fmt::format("Failed to allocate picture {}", result));
    }
    scaler =
        sws_getContext(encoded_width, encoded_height, AV_PIX_FMT_BGRA, encoded_width,
                       encoded_height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scaler) {
        fail("Failed to create sws context.");
    }
    packet = av_packet_alloc();
    if (!packet) {
        fail("Failed to allocate video frame");
    }
}

ffmpegAviFile::~ffmpegAviFile() {
    try {
        close();
    } catch (const std::exception&) {
        // The owner learns of write failures from addFrame and close; here it is too late.
    }
    release();
}

void ffmpegAviFile::openFile(const std::filesystem::path& path,
                             const avi_writer::OpenCheck& check) {
    const auto failed = [](const std::string& reason) {
        return std::runtime_error("Failed to open file: " + reason);
    };
    // Opening a FIFO would wait for a reader, and a device would be written to. The name is
    // asked first, so neither is even opened; the opened file once more, for what the name
    // named by then.
    if (!zorgx::is_regular_file_or_missing(path)) {
        throw failed(zorgx::not_a_regular_file);
    }
    // Not truncated yet: the file the name leads to now may be one that must not be touched. Not
    // blocking: a FIFO put in place since the name was asked does not hold the open, and the
    // status of what was opened refuses it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        throw failed(std::generic_category().message(errno));
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw failed(zorgx::not_a_regular_file);
    }
    try {
        if (check) {
            check({static_cast<std::uint64_t>(status.st_dev),
                   static_cast<std::uint64_t>(status.st_ino)});
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        throw failed(std::generic_category().message(error));
    }
    fileDescriptor = fd;

    // The format context writes through the descriptor, as FFmpeg's own file output would.
    constexpr int buffer_size = 32768;
    auto* buffer = static_cast<unsigned char*>(av_malloc(buffer_size));
    // The buffer is const from FFmpeg 7 on: the callback takes either.
    const auto write = [](void* opaque, auto* data, int size) -> int {
        const int out = *static_cast<int*>(opaque);
        for (int left = size; left > 0;) {
            const ssize_t n = ::write(out, data + (size - left), static_cast<std::size_t>(left));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                return AVERROR(errno);
            }
            left -= static_cast<int>(n);
        }
        return size;
    };
    const auto seek = [](void* opaque, std::int64_t offset, int whence) -> std::int64_t {
        const int out = *static_cast<int*>(opaque);
        if (whence & AVSEEK_SIZE) {
            struct stat file {};
            return ::fstat(out, &file) == 0 ? file.st_size : AVERROR(errno);
        }
        const off_t at = ::lseek(out, offset, whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : at;
    };
    formatContext->pb =
        buffer ? avio_alloc_context(buffer, buffer_size, 1, &fileDescriptor, nullptr, write, seek)
               : nullptr;
    if (!formatContext->pb) {
        av_free(buffer);
        throw failed(errorText(AVERROR(ENOMEM)));
    }
    formatContext->flags |= AVFMT_FLAG_CUSTOM_IO;
}

int ffmpegAviFile::closeFile() {
    if (formatContext && formatContext->pb) {
        av_freep(&formatContext->pb->buffer);
        avio_context_free(&formatContext->pb);
    }
    int result = 0;
    if (fileDescriptor >= 0 && ::close(fileDescriptor) != 0) {
        result = AVERROR(errno);
    }
    fileDescriptor = -1;
    return result;
}

void ffmpegAviFile::release() {
    if (scaler) {
        sws_freeContext(scaler);
    }
    scaler = nullptr;
    if (codecContext) {
        avcodec_free_context(&codecContext);
    }
    if (frame) {
        av_frame_free(&frame);
    }
    if (packet) {
        av_packet_free(&packet);
    }
    // Only a file whose construction failed half-way is still open here.
    closeFile();
    if (formatContext) {
        avformat_free_context(formatContext);
    }
    formatContext = nullptr;
    stream = nullptr;
}

void ffmpegAviFile::addFrame(unsigned char* data, int width_, int height_, int stride,
                             std::chrono::nanoseconds time) {
    if (width_ != width || height_ != height) {
        throw std::runtime_error("Wrong image size.");
    }
    if (!isOpen) {
        throw avi_writer::WriteError("The file is closed.");
    }
    // The encoder may still reference the picture of the previous frame.
    if (const int result = av_frame_make_writable(frame); result < 0) {
        throw avi_writer::WriteError("Failed to send frame: " + errorText(result));
    }
    const std::uint8_t* const source[1] = {data};
    const int source_stride[1] = {stride};
    sws_scale(scaler, source, source_stride, 0, frame->height, frame->data, frame->linesize);
    if (frameIndex == 0) {
        firstTime = time;
    }
    // Frame periods since the first frame: nanoseconds x (fps x 1000) / (1000 x 10^9), rounded.
    const std::int64_t periods = av_rescale(std::max<std::int64_t>((time - firstTime).count(), 0),
                                            timeBaseDenominator, std::int64_t{1000} * 1000000000);
    frame->pts = std::max(periods, lastPts + 1);
    lastPts = frame->pts;
    ++frameIndex;
    if (const int result = avcodec_send_frame(codecContext, frame); result < 0) {
        throw avi_writer::WriteError("Failed to send frame: " + errorText(result));
    }
    if (avcodec_receive_packet(codecContext, packet) != 0) {
        return;
    }
    if (const int result = writePacket(packet); result < 0) {
        throw avi_writer::WriteError("Failed to write frame: " + errorText(result));
    }
}

int ffmpegAviFile::writePacket(AVPacket* encoded) {
    // Every frame lasts one tick of the encoder's time base.
    if (encoded->duration <= 0) {
        encoded->duration = 1;
    }
    av_packet_rescale_ts(encoded, codecContext->time_base, stream->time_base);
    encoded->stream_index = stream->index;
    const int result = av_interleaved_write_frame(formatContext, encoded);
    av_packet_unref(encoded);
    ++packetCount;
    return result;
}

void ffmpegAviFile::close() {
    if (!isOpen) {
        return;
    }
    isOpen = false;
    // Whatever fails, the remaining steps still run, so the file is finished and closed as far
    // as the disk allows. The first failure tells why.
    int failure = 0;
    const auto note = [&failure](int result) {
        if (result < 0 && failure == 0) {
            failure = result;
        }
    };
    for (;;) {
        avcodec_send_frame(codecContext, nullptr);
        if (avcodec_receive_packet(codecContext, packet) != 0) {
            break;
        }
        note(writePacket(packet));
    }
    note(av_write_trailer(formatContext));
    if (formatContext->pb) {
        avio_flush(formatContext->pb);
        note(formatContext->pb->error);
    }
    note(closeFile());
    if (failure < 0) {
        throw avi_writer::WriteError("Failed to close file: " + errorText(failure));
    }
}

} // namespace ffmpegVideo
