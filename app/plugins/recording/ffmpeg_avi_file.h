#pragma once

// The MP4 video file with H.264 or H.265 encoding behind the recording's file interface.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/plugins/recording/avi_writer.h"

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVOutputFormat;
struct AVPacket;
struct AVStream;
struct SwsContext;

// The video files of avi_writer over FFmpeg: MP4 muxing, H.264 (libx264) or H.265 (libx265)
// encoding and the colour conversion from BGRA to YUV 4:2:0.
namespace ffmpegVideo {

class ffmpegAviCodec : public avi_writer::ICodec {
public:
    // Throws std::runtime_error "AviCodec::AviCodec: Unknown codec name <name>".
    explicit ffmpegAviCodec(const std::string& name);
};

// One MP4 file, open from construction to close. The file counts time in frame periods of the
// given frame rate: each frame is placed at the period nearest to its time after the first
// frame's (one period after the frame before when it came sooner), so a frame lost on the way
// leaves a gap of its period and the video runs as long as the recording did. The encoder is
// tuned for low latency: it holds back no frames, so addFrame normally writes the packet of the
// frame it was given.
class ffmpegAviFile : public avi_writer::IAviFile {
public:
    // See avi_writer::createAviFile; `path` gets the extension ".mp4".
    ffmpegAviFile(std::filesystem::path& path, const avi_writer::ICodec& codec, int width,
                  int height, float fps, const avi_writer::OpenCheck& check = {});
    ~ffmpegAviFile() override;
    ffmpegAviFile(const ffmpegAviFile&) = delete;
    ffmpegAviFile& operator=(const ffmpegAviFile&) = delete;

    void addFrame(unsigned char* data, int width, int height, int stride,
                  std::chrono::nanoseconds time) override;
    void close() override;

    // The number of frames encoded so far.
    std::int64_t nextFrameIndex() const { return frameIndex; }
    // Presentation time stamp, in frame periods, of the last frame encoded; -1 before the first.
    std::int64_t lastTimeStamp() const { return lastPts; }
    // Packets handed to the file so far.
    std::int64_t packetsWritten() const { return packetCount; }

private:
    // Frees what was made; closes a file that was opened but is not being finished.
    void release();
    // Opens the file at the path without truncating it, has `check` see it, then empties it and
    // makes it the output of the format context. Throws "Failed to open file: <reason>".
    void openFile(const std::filesystem::path& path, const avi_writer::OpenCheck& check);
    // Frees the output's I/O context and closes the file; FFmpeg's error code of the close, or 0.
    int closeFile();
    // Time stamps from the encoder's to the stream's time base; writes and releases the packet.
    // FFmpeg's result: negative when the file did not take it.
    int writePacket(AVPacket* packet);

    const AVOutputFormat* outputFormat = nullptr; // FFmpeg's static description
    AVFormatContext* formatContext = nullptr;     // owned
    AVStream* stream = nullptr;                   // belongs to formatContext
    AVFrame* frame = nullptr;                     // owned; YUV 4:2:0 of the encoded size
    const AVCodec* encoder = nullptr;             // FFmpeg's static description
    AVCodecContext* codecContext = nullptr;       // owned
    SwsContext* scaler = nullptr;                 // owned
    AVPacket* packet = nullptr;                   // owned; reused for every packet
    int fileDescriptor = -1;                      // the open file, owned; -1 when none
    std::int64_t frameIndex = 0;
    std::int64_t lastPts = -1;
    std::chrono::nanoseconds firstTime{0}; // the first frame's time, once frameIndex > 0
    std::int64_t packetCount = 0;
    bool isOpen = true;
    int timeBaseDenominator = 0; // frames per second x 1000, truncated
    int width = 0;               // the frame size the file was made for
    int height = 0;
};

} // namespace ffmpegVideo
