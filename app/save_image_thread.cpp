// The image writer's queue and thread, and writing one image by its file's extension.

#include "app/save_image_thread.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include <spdlog/spdlog.h>

#include "helper/folders.h"

// The encoder is private to this file.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace app {

namespace {

// stb's write callback: each chunk the encoder produces is appended to the std::string passed as
// context, so the whole file is built in memory.
void append_bytes(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

} // namespace

save_image_thread::save_image_thread() {
    // Started here, once every member it uses exists.
    worker = std::thread([this] { worker_loop(); });
}

save_image_thread::~save_image_thread() {
    stop();
}

// stopping is set under the lock so that the worker cannot miss it between its check and its wait.
// The worker drains the queue before it returns, so join waits until every queued image is
// written; a second call finds the thread no longer joinable.
void save_image_thread::stop() {
    {
        std::lock_guard lock(queue_mutex);
        stopping = true;
    }
    signal.notify_all();
    if (worker.joinable()) {
        worker.join();
    }
}

void save_image_thread::save_image(std::shared_ptr<ImageUtil::Image> image,
                                   std::filesystem::path path, int quality,
                                   std::function<void()> on_saved, std::uint64_t sequence_run) {
    {
        std::lock_guard lock(queue_mutex);
        // An image is queued only while the writer runs and while at most max_waiting items wait.
        // Otherwise it is dropped with a warning, and neither of its callbacks runs.
        if (!stopping && queue.size() <= max_waiting) {
            queue.push_back(std::make_shared<img_item>(img_item{
                std::move(image), std::move(path), quality, std::move(on_saved), sequence_run}));
            signal.notify_all();
            return;
        }
    }
    spdlog::warn("save_image_thread: image dropped, {}: {}",
                 stopping ? "the writer has stopped" : "too many images are waiting",
                 path.string());
}

void save_image_thread::worker_loop() {
    for (;;) {
        std::shared_ptr<img_item> item;
        {
            std::unique_lock lock(queue_mutex);
            // The predicate guards against spurious wake-ups. The item is taken under the lock and
            // written outside it, so save_image can keep queueing while a file is being written.
            signal.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty()) {
                return; // stopping, and everything is written
            }
            item = std::move(queue.front());
            queue.pop_front();
        }
        busy = true;
        write_item(*item);
        busy = false;
    }
}

void save_image_thread::write_item(const img_item& item) {
    // A helper::write_error supplies its own reason, and any other std::exception supplies its
    // message. A failure is logged and passed to error_callback; a success runs on_saved. Both run
    // on the writer thread, not the caller's.
    std::optional<ImageSaveFailure> failure;
    try {
        if (!item.image) {
            throw std::runtime_error("there is no image");
        }
        write_image(*item.image, item.path, item.quality);
    } catch (const helper::write_error& e) {
        failure = ImageSaveFailure{item.path, e.failure().reason, item.sequence_run};
    } catch (const std::exception& e) {
        failure = ImageSaveFailure{item.path, e.what(), item.sequence_run};
    }
    if (failure) {
        spdlog::error("failed to save image: {}: {}", failure->path.string(), failure->reason);
        if (error_callback) {
            try {
                error_callback(*failure);
            } catch (const std::exception& report) {
                spdlog::error("error in save_image_thread: {}\n", report.what());
            }
        }
        return;
    }
    if (item.on_saved) {
        try {
            item.on_saved();
        } catch (const std::exception& report) {
            spdlog::error("error in save_image_thread: {}\n", report.what());
        }
    }
}

void save_image_thread::write_image(const ImageUtil::Image& image,
                                    const std::filesystem::path& path, int quality) {
    const std::string extension = path.extension().string();
    const auto descriptor = image.getDescriptor();
    if (descriptor.width == 0 || descriptor.height == 0 || !descriptor.data) {
        throw std::runtime_error("the image is empty");
    }
    const int width = static_cast<int>(descriptor.width);
    const int height = static_cast<int>(descriptor.height);
    // Bytes per pixel are derived from the row pitch: a width of 640 with a pitch of 1920 gives 3
    // components.
    const int components = static_cast<int>(descriptor.pitch / descriptor.width);
    const void* pixels = descriptor.data;

    std::string encoded;
    // The raw pixel size plus 1024 bytes is reserved, so the encoded bytes can usually be appended
    // without reallocating.
    encoded.reserve(static_cast<std::size_t>(descriptor.pitch) * descriptor.height + 1024);
    int written = 0;
    // The extension is compared as written, case-sensitively, so ".PNG" matches none of these and
    // throws.
    if (extension == ".bmp") {
        written = stbi_write_bmp_to_func(append_bytes, &encoded, width, height, components, pixels);
    } else if (extension == ".png") {
        // PNG is the only encoder here that is given the pitch as its row stride.
        written = stbi_write_png_to_func(append_bytes, &encoded, width, height, components, pixels,
                                         static_cast<int>(descriptor.pitch));
    } else if (extension == ".jpg" || extension == ".jpeg") {
        written = stbi_write_jpg_to_func(append_bytes, &encoded, width, height, components, pixels,
                                         std::clamp(quality, 1, 100));
    } else if (extension == ".tga") {
        written = stbi_write_tga_to_func(append_bytes, &encoded, width, height, components, pixels);
    } else {
        throw std::runtime_error("unknown image file extension '" + extension + "'");
    }
    // stb returns 0 when encoding fails; an empty buffer is treated as a failure too.
    if (written == 0 || encoded.empty()) {
        throw std::runtime_error("the image cannot be encoded");
    }
    // Written to a temporary file first and then moved over the target: a failed write (no
    // permission, full disk) never leaves a half-written image.
    helper::save_text_file(path, encoded);
}

} // namespace app
