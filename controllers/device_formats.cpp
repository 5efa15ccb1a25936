// DeviceFormats: the choice of pixel type, starting format and frame rate, the binning change
// and the plain forwarding of norms and input channels.

#include "controllers/device_formats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "helper/text.h"

namespace app {

using zor_imagesource::image_type;
using zor_imagesource::video_format;

namespace {

// Pixel types a device is offered in, best first. MONO16 and YUV422 are never preferred.
constexpr std::array preferred_types{
    image_type::RGB32,  image_type::RGB64,  image_type::RGB24,  image_type::MONO8,
    image_type::RGGB8,  image_type::GRBG8,  image_type::GBRG8,  image_type::BGGR8,
    image_type::RGGB16, image_type::GRBG16, image_type::GBRG16, image_type::BGGR16,
};

// Resolutions a newly opened device starts with, best first.
constexpr std::array<zorgx::Vec2<std::uint32_t>, 12> preferred_resolutions{{
    {3840, 2160},
    {3444, 1440},
    {2560, 1920},
    {2560, 1440},
    {2048, 2048},
    {1920, 1080},
    {1600, 1200},
    {1280, 960},
    {1280, 720},
    {1280, 720},
    {1024, 768},
    {640, 480},
}};

// Frame rates reasonable_framerate accepts as they stand, compared exactly against the source's
// values.
constexpr std::array reasonable_framerates{60.0f, 50.0f, 30.0f, 25.0f, 20.0f, 15.0f, 10.0f};

// Area is signed 64-bit, so the difference from a target area in setBinningSkippingValue can go
// negative and be passed to llabs.
std::int64_t area(const video_format& format) {
    return static_cast<std::int64_t>(format.width) * format.height;
}

} // namespace

// The outer loop runs over the preference list, so the list's order decides and not the source's.
// Formats offering MONO8 and RGB24 give RGB24.
image_type DeviceFormats::findPreferredType(const std::vector<video_format>& formats) {
    for (image_type type : preferred_types) {
        for (const video_format& format : formats) {
            if (format.type == type) {
                return type;
            }
        }
    }
    // With only MONO16 or YUV422 formats, MONO8 matches none, the filtered list is empty and
    // findBestVideoformat throws.
    return image_type::MONO8;
}

std::vector<video_format> DeviceFormats::getFilteredVideoformatList() {
    if (!source_.is_open()) {
        return {};
    }
    const std::vector<video_format> all = source_.videoformat_descs();
    // Only formats of the one preferred type are offered, so a device listing RGB24 and MONO8
    // shows just its RGB24 formats.
    const image_type preferred = findPreferredType(all);
    std::vector<video_format> filtered;
    for (const video_format& format : all) {
        if (format.type == preferred) {
            filtered.push_back(format);
        }
    }
    return filtered;
}

std::vector<std::wstring> DeviceFormats::videoformats() {
    std::vector<std::wstring> names;
    for (const video_format& format : getFilteredVideoformatList()) {
        names.push_back(helper::utf8_to_wstring(format.name));
    }
    return names;
}

std::wstring DeviceFormats::findBestVideoformat() {
    const std::vector<video_format> formats = getFilteredVideoformatList();
    // Resolution order decides; among formats of the same size, the first in the source's order
    // wins.
    for (const auto& size : preferred_resolutions) {
        for (const video_format& format : formats) {
            if (format.width == size.x && format.height == size.y) {
                return helper::utf8_to_wstring(format.name);
            }
        }
    }
    // This is checked only after the resolution search, which on an empty list simply finds
    // nothing.
    if (formats.empty()) {
        throw std::runtime_error("Invalid videoformat list.");
    }
    const video_format* largest = &formats.front();
    for (const video_format& format : formats) {
        // Strict comparison keeps the first of equally large formats.
        if (area(format) > area(*largest)) {
            largest = &format;
        }
    }
    return helper::utf8_to_wstring(largest->name);
}

std::vector<image_type> DeviceFormats::pixelformats() {
    if (!source_.is_open()) {
        return {};
    }
    std::vector<image_type> types;
    for (const video_format& format : source_.videoformat_descs()) {
        // Linear search keeps each type once, in order of first appearance.
        if (std::find(types.begin(), types.end(), format.type) == types.end()) {
            types.push_back(format.type);
        }
    }
    return types;
}

std::vector<zorgx::Vec2<int>> DeviceFormats::resolutions(image_type type) {
    if (!source_.is_open()) {
        return {};
    }
    std::vector<zorgx::Vec2<int>> sizes;
    for (const video_format& format : source_.videoformat_descs()) {
        if (format.type == type) {
            sizes.emplace_back(static_cast<int>(format.width), static_cast<int>(format.height));
        }
    }
    return sizes;
}

std::vector<video_format> DeviceFormats::videoformatDescs() {
    if (!source_.is_open()) {
        return {};
    }
    return source_.videoformat_descs();
}

video_format DeviceFormats::videoformatCurrent() {
    if (!source_.is_open()) {
        return {};
    }
    return source_.videoformat_current();
}

std::wstring DeviceFormats::videoformat() {
    return helper::utf8_to_wstring(source_.videoformat_current().name);
}

bool DeviceFormats::setVideoformat(const std::wstring& name) {
    if (!source_.is_valid()) {
        return false;
    }
    // The rate is read before switching, so the new format gets the rate nearest the old one.
    // Coming from 30 to a format with 60, 25 and 15, it picks 25.
    const float previous_rate = source_.framerate();
    source_.set_videoformat(helper::wstring_to_utf8(name));
    // A format that lists no frame rates leaves the rate to the source: there is none to pick.
    if (!framerates().empty()) {
        source_.set_framerate(nearest_framerate(previous_rate));
    }
    return true;
}

bool DeviceFormats::setVideoformat(image_type type, zorgx::Vec2<int> size) {
    if (!source_.is_open()) {
        return false;
    }
    for (const video_format& format : source_.videoformat_descs()) {
        // Both the type and the exact size must match; the selection then goes through the by-name
        // setter so the frame-rate rule is the same.
        if (format.type == type && static_cast<int>(format.width) == size.x &&
            static_cast<int>(format.height) == size.y) {
            return setVideoformat(helper::utf8_to_wstring(format.name));
        }
    }
    return false;
}

// --- frame rates --------------------------------------------------------------------------------

std::vector<float> DeviceFormats::framerates() {
    if (!source_.is_open()) {
        return {};
    }
    return source_.framerates();
}

float DeviceFormats::framerate() {
    return source_.framerate();
}

// Zero when the format lists no rates or the source is not open.
float DeviceFormats::max_framerate() {
    float highest = 0.0f;
    for (float rate : framerates()) {
        highest = std::max(highest, rate);
    }
    return highest;
}

float DeviceFormats::nearest_framerate(float wanted) {
    float nearest = wanted;
    // The large starting distance makes the first listed rate the initial candidate. Strict
    // comparison then keeps the earlier rate on a tie, so 27.5 among 30, 25 picks 30.
    float distance = 999999.0f;
    for (float rate : framerates()) {
        const float d = std::fabs(rate - wanted);
        if (d < distance) {
            distance = d;
            nearest = rate;
        }
    }
    return nearest;
}

float DeviceFormats::reasonable_framerate() {
    // The source's order decides: a list with 15 before 30 gives 15.
    for (float rate : framerates()) {
        // Comparison is exact, so a rate such as 29.97 never matches and leads to the maximum
        // instead.
        if (std::find(reasonable_framerates.begin(), reasonable_framerates.end(), rate) !=
            reasonable_framerates.end()) {
            return rate;
        }
    }
    // Zero when the format lists no rates.
    return max_framerate();
}

// A single rate offers no choice, so at least two are needed.
bool DeviceFormats::framerateAvailable() {
    return framerates().size() > 1;
}

void DeviceFormats::setFramerate(float rate) {
    if (source_.is_valid()) {
        source_.set_framerate(rate);
    }
}

// --- binning and skipping -----------------------------------------------------------------------

bool DeviceFormats::isBinningSkippingAvailable() {
    return source_.is_open() && source_.isBinningSkippingAvailable();
}

std::vector<std::string> DeviceFormats::BinningSkippingValues() {
    if (!source_.is_open()) {
        return {};
    }
    std::vector<std::string> texts;
    for (const auto& mode : source_.BinningSkippingValues()) {
        texts.push_back(mode.toString());
    }
    return texts;
}

std::string DeviceFormats::BinningSkippingValue() {
    if (!source_.is_open()) {
        return {};
    }
    return source_.BinningSkippingValue().toString();
}

void DeviceFormats::setBinningSkippingValue(const std::string& text) {
    if (!source_.is_valid()) {
        return;
    }
    // The mode is found by its text; text matching no offered mode leaves everything unchanged.
    const auto modes = source_.BinningSkippingValues();
    const auto wanted = std::find_if(modes.begin(), modes.end(),
                                     [&](const auto& mode) { return mode.toString() == text; });
    if (wanted == modes.end()) {
        return;
    }

    // The old mode and format are read before switching, as the size scaling below needs the
    // factors and size from before the change.
    zor_imagesource::BinningSkippingDesc previous = source_.BinningSkippingValue();
    const video_format current = source_.videoformat_current();
    zor_imagesource::BinningSkippingDesc next = *wanted;
    try {
        source_.setBinningSkippingValue(next);
    } catch (const std::exception& e) {
        // The previous mode is restored before reporting, and the message is carried in a
        // std::runtime_error whatever the original exception type.
        source_.setBinningSkippingValue(previous);
        throw std::runtime_error(e.what());
    }

    // The picture keeps its field of view: scale the area by the change of factors. A factor of
    // 0 counts as 1 (no binning), so a malformed mode cannot divide by zero.
    const auto factor = [](std::uint32_t f) { return std::max<std::uint32_t>(f, 1); };
    // The width is multiplied before dividing, so the integer result loses less. Going from
    // 1920×1080 with factor 1 to factor 2 gives 960×540, a target area of 518400.
    const std::uint32_t width =
        current.width * factor(previous.horizontal) / factor(next.horizontal);
    const std::uint32_t height = current.height * factor(previous.vertical) / factor(next.vertical);
    const std::int64_t target = static_cast<std::int64_t>(width) * height;

    const std::vector<video_format> formats = source_.videoformat_descs();
    // Picks the format whose area is nearest the target; strict comparison keeps the first of
    // equally close formats.
    const auto closest = [&](bool same_type) {
        std::string name;
        std::int64_t best = 9999999;
        for (const video_format& format : formats) {
            if (same_type && format.type != current.type) {
                continue;
            }
            const std::int64_t difference = std::llabs(area(format) - target);
            if (difference < best) {
                best = difference;
                name = format.name;
            }
        }
        return name;
    };
    std::string chosen = closest(true);
    if (chosen.empty()) {
        // A mode may offer fewer pixel types than full resolution (a camera skipping lines in
        // 8 bit only): the closest format of another type keeps the camera usable.
        chosen = closest(false);
    }
    source_.set_videoformat(chosen);
    // After a binning change the rate is chosen by reasonable_framerate, not kept near the
    // previous rate as setVideoformat does.
    if (!framerates().empty()) {
        source_.set_framerate(reasonable_framerate());
    }
}

// --- norms and input channels -------------------------------------------------------------------

bool DeviceFormats::videonorms_available() {
    return source_.is_open() && source_.videonorms_available();
}

std::vector<std::string> DeviceFormats::videonorms() {
    if (!source_.is_open()) {
        return {};
    }
    return source_.videonorms();
}

void DeviceFormats::set_videonorm(const std::string& norm) {
    if (source_.is_open()) {
        source_.set_videonorm(norm);
    }
}

std::string DeviceFormats::videonorm() {
    if (!source_.is_open()) {
        return {};
    }
    return source_.videonorm();
}

bool DeviceFormats::inputchannels_available() {
    return source_.is_open() && source_.inputchannels_available();
}

std::vector<std::string> DeviceFormats::inputchannels() {
    if (!source_.is_open()) {
        return {};
    }
    return source_.inputchannels();
}

void DeviceFormats::set_inputchannel(const std::string& channel) {
    if (source_.is_open()) {
        source_.set_inputchannel(channel);
    }
}

std::string DeviceFormats::inputchannel() {
    if (!source_.is_open()) {
        return {};
    }
    return source_.inputchannel();
}

} // namespace app
