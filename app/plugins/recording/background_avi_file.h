#pragma once

// BackgroundAviFile, a video file that encodes on a thread of its own, so that a camera's
// streaming thread never waits for the encoder.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/plugins/recording/avi_writer.h"

namespace avi_writer {

// A video file that encodes on a thread of its own. addFrame copies the frame into a frame
// buffer and returns; the thread hands the buffers to the file it wraps in the order they were
// filled. Buffers are made as frames wait, up to a limit; when that many wait already, the frame
// is dropped: the caller (a camera's streaming thread) never waits for the encoder, and the
// file's time stamps keep the gap.
//
// A failure of the wrapped file on the thread is thrown by the next addFrame and by close (as
// WriteError with the file's text); frames added after it are dropped. Used by one thread at a
// time, like every IAviFile.
class BackgroundAviFile : public IAviFile {
public:
    // Frames that may wait by default: as many as fit into 96 MiB (12 of 1920 x 1080), at
    // least 2 and at most 32.
    static std::size_t defaultBuffers(int width, int height);

    // `file` takes frames of width x height; up to `buffers` frames may wait for it.
    BackgroundAviFile(std::shared_ptr<IAviFile> file, int width, int height, std::size_t buffers);
    BackgroundAviFile(std::shared_ptr<IAviFile> file, int width, int height);
    // Closes the file (waiting frames are written first); a failure is not thrown.
    ~BackgroundAviFile() override;
    BackgroundAviFile(const BackgroundAviFile&) = delete;
    BackgroundAviFile& operator=(const BackgroundAviFile&) = delete;

    void addFrame(unsigned char* data, int width, int height, int stride,
                  std::chrono::nanoseconds time) override;
    // Writes the waiting frames, stops the thread and closes the wrapped file.
    void close() override;

    // Frames dropped so far because every buffer was waiting.
    std::int64_t framesDropped() const;
    // Frames handed to the wrapped file so far, the one that failed included.
    std::int64_t framesEncoded() const;

private:
    struct Buffer {
        std::vector<std::uint8_t> pixels; // rows of width x 4 bytes, no padding
        std::chrono::nanoseconds time{0};
    };

    void run();

    std::shared_ptr<IAviFile> file;
    const int width;
    const int height;
    const std::size_t capacity; // buffers that may exist

    mutable std::mutex mutex;     // guards made, free, waiting, failure, closing, dropped, encoded
    std::condition_variable wake; // the thread waits for a filled buffer or for close
    std::size_t made = 0;         // buffers made so far
    std::vector<std::unique_ptr<Buffer>> free;
    std::deque<std::unique_ptr<Buffer>> waiting;
    std::string failure; // the wrapped file's first error on the thread
    bool closing = false;
    std::int64_t dropped = 0;
    std::int64_t encoded = 0;

    bool closed = false; // close ran; touched by the caller's thread only
    std::thread encoder; // started last, after every member it reads
};

// createAviFile, wrapped so that it encodes on a thread of its own.
std::shared_ptr<IAviFile> createBackgroundAviFile(std::filesystem::path& path, ICodec& codec,
                                                  int width, int height, float fps,
                                                  const OpenCheck& check = {});

} // namespace avi_writer
