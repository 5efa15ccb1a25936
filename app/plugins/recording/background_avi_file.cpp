// BackgroundAviFile: the frame buffers, the encoding thread, dropping frames when every buffer is
// waiting, and passing on the file's failures.

#include "app/plugins/recording/background_avi_file.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace avi_writer {

namespace {

// Negative sizes count as zero, at 4 bytes a pixel: 1920 x 1080 gives 8,294,400 bytes.
std::size_t frameBytes(int width, int height) {
    return static_cast<std::size_t>(std::max(width, 0)) *
           static_cast<std::size_t>(std::max(height, 0)) * 4;
}

} // namespace

std::size_t BackgroundAviFile::defaultBuffers(int width, int height) {
    // A 96 MiB budget: 1920 x 1080 frames give 100,663,296 / 8,294,400 = 12 buffers, 3840 x 2160
    // gives 3, and 640 x 480 (81) or a zero size is clamped to 32.
    constexpr std::size_t budget = std::size_t{96} << 20;
    return std::clamp<std::size_t>(budget / std::max<std::size_t>(frameBytes(width, height), 1), 2,
                                   32);
}

BackgroundAviFile::BackgroundAviFile(std::shared_ptr<IAviFile> file_, int width_, int height_,
                                     std::size_t buffers)
    : file(std::move(file_)), width(width_), height(height_),
      capacity(std::max<std::size_t>(buffers, 1)) {
    // Started last, after every member it reads has been initialised.
    encoder = std::thread([this] { run(); });
}

BackgroundAviFile::BackgroundAviFile(std::shared_ptr<IAviFile> file_, int width_, int height_)
    : BackgroundAviFile(std::move(file_), width_, height_, defaultBuffers(width_, height_)) {}

BackgroundAviFile::~BackgroundAviFile() {
    try {
        close();
    } catch (const std::exception&) {
        // The owner learns of write failures from addFrame and close; here it is too late.
    }
}

void BackgroundAviFile::addFrame(unsigned char* data, int width_, int height_, int stride,
                                 std::chrono::nanoseconds time) {
    // Checked first, so a wrong size is reported as std::runtime_error even on a closed file.
    if (width_ != width || height_ != height) {
        throw std::runtime_error("Wrong image size.");
    }
    // closed is set and read only by the one thread using the file, so it is read without the
    // mutex.
    if (closed) {
        throw WriteError("The file is closed.");
    }
    std::unique_ptr<Buffer> buffer;
    {
        std::lock_guard lock(mutex);
        if (!failure.empty()) {
            // A failure the encoding thread met is reported on the next frame handed in.
            throw WriteError(failure);
        }
        // Free buffers are reused first, new ones are made up to capacity, and once every buffer
        // is queued or being encoded the frame is dropped and counted.
        if (!free.empty()) {
            buffer = std::move(free.back());
            free.pop_back();
        } else if (made < capacity) {
            ++made;
        } else {
            ++dropped;
            return;
        }
    }
    if (!buffer) {
        // The new buffer is allocated outside the lock; made was already counted under it.
        buffer = std::make_unique<Buffer>();
        buffer->pixels.resize(frameBytes(width, height));
    }
    // Copied outside the lock: the thread goes on encoding meanwhile.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    // Rows are copied one by one because the caller's stride may exceed width * 4; the buffer
    // holds them packed, which is why run passes width * 4.
    for (int y = 0; y < height; ++y) {
        std::memcpy(buffer->pixels.data() + row * y, data + static_cast<std::size_t>(stride) * y,
                    row);
    }
    buffer->time = time;
    {
        std::lock_guard lock(mutex);
        waiting.push_back(std::move(buffer));
    }
    wake.notify_one();
}

void BackgroundAviFile::run() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return !waiting.empty() || closing; });
        // Closing still drains every queued frame before the thread returns.
        if (waiting.empty()) {
            return; // closing, and everything is written
        }
        std::unique_ptr<Buffer> buffer = std::move(waiting.front());
        waiting.pop_front();
        // After a failure, queued frames are no longer encoded nor counted, but their buffers
        // still return to the free list.
        const bool failed = !failure.empty();
        // The mutex is released while encoding so that addFrame can queue frames meanwhile.
        lock.unlock();
        std::string error;
        if (!failed) {
            try {
                file->addFrame(buffer->pixels.data(), width, height, width * 4, buffer->time);
            } catch (const std::exception& e) {
                error = e.what();
            }
        }
        lock.lock();
        if (!failed) {
            ++encoded;
        }
        // Only the first error is kept.
        if (!error.empty() && failure.empty()) {
            failure = error;
        }
        free.push_back(std::move(buffer));
    }
}

void BackgroundAviFile::close() {
    if (closed) {
        return;
    }
    // A second call returns at the check above.
    closed = true;
    {
        std::lock_guard lock(mutex);
        closing = true;
    }
    wake.notify_one();
    // Joining waits until every queued frame has been written or skipped.
    encoder.join();
    // The file is finished whatever failed before, as far as it can be.
    file->close();
    std::lock_guard lock(mutex);
    // A failure met while encoding is thrown only after the file has been closed.
    if (!failure.empty()) {
        throw WriteError(failure);
    }
}

std::int64_t BackgroundAviFile::framesDropped() const {
    std::lock_guard lock(mutex);
    return dropped;
}

std::int64_t BackgroundAviFile::framesEncoded() const {
    std::lock_guard lock(mutex);
    return encoded;
}

std::shared_ptr<IAviFile> createBackgroundAviFile(std::filesystem::path& path, ICodec& codec,
                                                  int width, int height, float fps,
                                                  const OpenCheck& check) {
    // Opening errors, including a refusal by check, surface from createAviFile before any encoding
    // thread exists.
    return std::make_shared<BackgroundAviFile>(
        createAviFile(path, codec, width, height, fps, check), width, height);
}

} // namespace avi_writer
