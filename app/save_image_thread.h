#pragma once

// save_image_thread, the model's image writer, which encodes and writes images on a thread of its
// own.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "imageutil/image.h"

namespace app {

// An image the image writer could not write.
struct ImageSaveFailure {
    std::filesystem::path path;     // the image's file
    std::string reason;             // why: the system's text for a failed write (UTF-8)
    std::uint64_t sequence_run = 0; // the image-sequence run the image belongs to; 0 for none
};

// The model's image writer: a thread that encodes images and writes them by the file's
// extension (".bmp", ".png", ".jpg" or ".jpeg", ".tga"), so that neither the GUI thread nor a
// camera's streaming thread waits for encoding and disk I/O.
//
// Up to 11 images wait besides the one being written; a further image is dropped and the drop
// is logged. Every failure to write (unknown extension, a folder that cannot be written, a full
// disk, a target that is not a regular file) is logged with the file and the reason and
// reported through error_callback, on the worker thread. A file is written completely or not at
// all. Destruction writes every image still waiting before it returns.
class save_image_thread {
public:
    struct img_item {
        std::shared_ptr<ImageUtil::Image> image;
        std::filesystem::path path;
        int quality = 75;
        std::function<void()> on_saved; // called once the file is written, on the worker
        std::uint64_t sequence_run = 0; // handed on with a failure
    };

    save_image_thread();
    ~save_image_thread();
    save_image_thread(const save_image_thread&) = delete;
    save_image_thread& operator=(const save_image_thread&) = delete;

    // Queues the image (4 bytes a pixel, red, green, blue, alpha); returns at once. Callable
    // from any thread. `on_saved` runs on the worker after the file was written, and only then:
    // not for an image that was dropped or could not be written. `sequence_run` names the
    // image-sequence run the image belongs to (0: none) in a failure report.
    void save_image(std::shared_ptr<ImageUtil::Image> image, std::filesystem::path path,
                    int quality, std::function<void()> on_saved = {},
                    std::uint64_t sequence_run = 0);
    // True while the worker writes one image.
    bool is_busy() const { return busy; }
    // Writes every waiting image, then ends the worker. Further images are dropped (logged).
    void stop();

    // Encodes and writes one image (JPEG quality clamped to 1..100). Throws std::runtime_error
    // with the reason when the image cannot be encoded, helper::write_error when the file
    // cannot be written.
    static void write_image(const ImageUtil::Image& image, const std::filesystem::path& path,
                            int quality);

    // Called with the file and the reason after a failed write.
    std::function<void(const ImageSaveFailure&)> error_callback;

    static constexpr std::size_t max_waiting = 10; // a new image is taken while at most 10 wait

private:
    void worker_loop();
    void write_item(const img_item& item);

    std::thread worker;
    std::deque<std::shared_ptr<img_item>> queue;
    std::mutex queue_mutex; // guards queue and stopping
    std::condition_variable signal;
    bool stopping = false;
    std::atomic<bool> busy{false};
};

} // namespace app
