// The picture-file source: decoding the file into an RGB32 picture, the delivery thread, and the
// fixed answers it gives to the camera operations.

#include "imagesource/bitmap_imagesource.h"

#include <limits>
#include <stdexcept>
#include <utility>

#include <spdlog/spdlog.h>

#include "helper/text.h"
#include "imagedecode/image_decode.h"
#include "imagesource/source_registry.h"

namespace ZOR {

using zor_imagesource::BinningSkippingDesc;
using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;
using zor_imagesource::video_format;

namespace {

constexpr const char* not_valid_text = "device not valid.";

} // namespace

// The source stays registered for the object's whole lifetime. The destructor unregisters it.
bitmap_imagesource::bitmap_imagesource() {
    zor_imagesource::register_source(this);
}

bitmap_imagesource::~bitmap_imagesource() {
    // The source is unregistered first; then the worker is told to stop and is joined before the
    // members are destroyed.
    zor_imagesource::unregister_source(this);
    if (running) {
        {
            std::lock_guard lock(mutex);
            running = false;
        }
        wake.notify_all();
    }
    if (worker.joinable()) {
        worker.join();
    }
}

void bitmap_imagesource::init_properties() {
    // A picture has no properties.
}

void bitmap_imagesource::open(const std::wstring& path_text) {
    // Through UTF-8, so a name with any characters opens whatever the process's locale is.
    const std::filesystem::path file_path = helper::to_path(path_text);

    // The file is decoded with the default limits. Any failure becomes an exception carrying the
    // user's text from error_text.
    imagedecode::decode_result decoded = imagedecode::decode_file(file_path);
    if (!decoded.ok()) {
        throw std::runtime_error(imagedecode::error_text(decoded, file_path));
    }

    const std::uint32_t w = decoded.image.width;
    const std::uint32_t h = decoded.image.height;
    const std::uint64_t line_bytes = static_cast<std::uint64_t>(w) * 4u;
    const std::uint64_t total_bytes = line_bytes * h;
    // width, height and pitch are stored as 32-bit values, so a line or picture whose byte count
    // does not fit is refused.
    if (line_bytes > std::numeric_limits<std::uint32_t>::max() ||
        total_bytes > std::numeric_limits<std::uint32_t>::max()) {
        throw std::runtime_error("Image file \"" + file_path.string() + "\" is too large (" +
                                 std::to_string(w) + "x" + std::to_string(h) + ").");
    }

    // Red, green, blue, alpha become blue, green, red, 0 in place.
    std::vector<std::uint8_t> picture = std::move(decoded.image.pixels);
    // Example: a pixel 10, 20, 30, 255 becomes 30, 20, 10, 0, in blue, green, red, zero order.
    for (std::uint64_t i = 0; i < total_bytes; i += 4) {
        std::swap(picture[i + 0], picture[i + 2]);
        picture[i + 3] = 0; // the file's alpha is dropped
    }

    // Callers open a stopped source; the lock keeps a worker that still runs from seeing a
    // half-replaced picture all the same.
    std::lock_guard lock(mutex);
    pixels = std::move(picture);
    width = static_cast<std::uint32_t>(w);
    height = static_cast<std::uint32_t>(h);
    pitch = static_cast<std::uint32_t>(line_bytes);
    path = std::move(file_path);
    // valid is set last, after every field holds the new picture.
    valid = true;
}

void bitmap_imagesource::close() {
    // Throws when nothing is open.
    check_device();
    // The worker is stopped before the pixels are freed, because it hands out pointers into them.
    stop();
    pixels.clear();
    pixels.shrink_to_fit();
    width = 0;
    height = 0;
    pitch = 0;
    valid = false;
}

void bitmap_imagesource::start() {
    check_device();
    std::lock_guard lock(mutex);
    if (running) {
        return;
    }
    running = true;
    // The thread is started while the lock is held. The worker's first lock waits until start
    // returns, and by then running is already true.
    worker = std::thread(&bitmap_imagesource::worker_loop, this);
}

void bitmap_imagesource::stop() {
    check_device();
    {
        std::lock_guard lock(mutex);
        if (!running) {
            return;
        }
        running = false;
    }
    wake.notify_all();
    // Joined without the lock, so that a worker waiting for it can finish its pass.
    if (worker.joinable()) {
        worker.join();
    }
}

void bitmap_imagesource::pause() {
    check_device();
    // Pausing a source that is not running still marks it paused, so a later resume starts it.
    if (paused) {
        return;
    }
    stop();
    paused = true;
}

void bitmap_imagesource::resume() {
    check_device();
    if (!paused) {
        return;
    }
    start();
    paused = false;
}

void bitmap_imagesource::worker_loop() {
    // The lock is held while on_frame runs, so open cannot replace the picture during a handler. A
    // handler that calls start or stop would wait on this same mutex.
    std::unique_lock lock(mutex);
    while (running) {
        const image_descriptor frame = getDescriptor();
        if (on_frame) {
            try {
                on_frame(frame);
            } catch (const std::exception& e) {
                spdlog::error("bitmap_imagesource::worker_loop: frame handler failed: {}",
                              e.what());
            } catch (...) {
                spdlog::error("bitmap_imagesource::worker_loop: frame handler failed");
            }
        }
        // The lock is released while waiting; stop() wakes the wait early.
        wake.wait_for(lock, frame_period, [this] { return !running; });
    }
}

bool bitmap_imagesource::is_pause() {
    return paused;
}

std::wstring bitmap_imagesource::name() {
    // The name is empty until a file has been opened.
    return helper::to_wstring(path);
}

bool bitmap_imagesource::is_open() {
    return valid;
}

bool bitmap_imagesource::is_valid() {
    return valid;
}

bool bitmap_imagesource::live_video_running() {
    return running;
}

std::string bitmap_imagesource::serialnumber() {
    return {};
}

// The list holds one entry: the picture's own size.
std::vector<video_format> bitmap_imagesource::videoformat_descs() {
    check_device();
    return {videoformat_current()};
}

video_format bitmap_imagesource::videoformat_current() {
    video_format format;
    format.width = width;
    format.height = height;
    // pitch / width is 4 after open. The zero test avoids dividing before any picture is loaded.
    format.bytes_per_pixel = width != 0 ? pitch / width : 0;
    format.type = type;
    format.name = zor_imagesource::make_video_format_name(type, width, height);
    return format;
}

void bitmap_imagesource::set_videoformat(const std::string& /*name*/) {
    check_device();
    // The call is refused while frames are being delivered. Otherwise the name is ignored.
    if (running) {
        throw std::runtime_error("Videoformat: Option is not available in live mode");
    }
    // The picture's own size is the only format.
}

bool bitmap_imagesource::videonorms_available() {
    check_device();
    return false;
}

std::vector<std::string> bitmap_imagesource::videonorms() {
    check_device();
    return {};
}

void bitmap_imagesource::set_videonorm(const std::string& /*norm*/) {
    check_device();
}

std::string bitmap_imagesource::videonorm() {
    check_device();
    return {};
}

bool bitmap_imagesource::inputchannels_available() {
    check_device();
    return false;
}

std::vector<std::string> bitmap_imagesource::inputchannels() {
    check_device();
    return {};
}

void bitmap_imagesource::set_inputchannel(const std::string& /*channel*/) {
    check_device();
}

std::string bitmap_imagesource::inputchannel() {
    check_device();
    return {};
}

bool bitmap_imagesource::isBinningSkippingAvailable() {
    return false;
}

std::vector<BinningSkippingDesc> bitmap_imagesource::BinningSkippingValues() {
    return {};
}

BinningSkippingDesc bitmap_imagesource::BinningSkippingValue() {
    // Returns the fixed value {1, 1, 1} without checking the device, as the other binning members
    // do.
    return BinningSkippingDesc{1, 1, 1};
}

void bitmap_imagesource::setBinningSkippingValue(BinningSkippingDesc& /*mode*/) {
    check_device();
}

std::vector<float> bitmap_imagesource::framerates() {
    check_device();
    return frame_rates;
}

float bitmap_imagesource::framerate() {
    check_device();
    return frame_rate;
}

void bitmap_imagesource::set_framerate(float rate) {
    check_device();
    if (running) {
        throw std::runtime_error("Not available in live mode");
    }
    for (float offered : frame_rates) {
        // Only an exact match with an offered rate is accepted; 29.99 is refused when 30 is
        // offered.
        if (offered == rate) {
            frame_rate = rate;
            return;
        }
    }
    throw std::runtime_error("not available");
}

image_descriptor bitmap_imagesource::getDescriptor() const {
    image_descriptor frame;
    frame.type = type;
    frame.width = width;
    frame.height = height;
    frame.pitch = pitch;
    // The decoders give the lines top first.
    frame.bottom_up = false;
    // Points into pixels without a copy. The pointer is valid only until the picture is replaced
    // or freed.
    frame.data = pixels.data();
    return frame;
}

bool bitmap_imagesource::check_device() const {
    if (!valid) {
        // Throws instead of returning false, so the returned value is always true.
        throw std::runtime_error(not_valid_text);
    }
    return true;
}

// A picture has no settings to keep, and load_device_state ignores its text.
std::string bitmap_imagesource::save_device_state() {
    return {};
}

void bitmap_imagesource::load_device_state(const std::string& /*state*/) {}

} // namespace ZOR
