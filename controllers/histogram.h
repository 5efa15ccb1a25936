#pragma once

// The histogram of one device: counting a frame's samples into planes on the streaming thread,
// and its display settings and drawing on the GUI thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "app_core/histogram_counts.h"
#include "helper/parameter_container.h"
#include "imagesource/image_descriptor.h"
#include "zorgx/color.h"
#include "zorgx/graphics.h"
#include "zorgx/utils.h"

namespace HistogramHelper {

// Four planes of 256 bins: red (0..255), green (256..511), blue (512..767), gray (768..1023).
// Each bin counts samples.
using histogram_data = std::array<float, 1024>;

// One full-range YUV sample to red, green and blue, each truncated toward zero and clamped to
// 0..255 (ImageUtil::yuv_to_rgba without the alpha).
void yuv_to_rgb(std::uint8_t y, std::uint8_t u, std::uint8_t v, std::uint8_t rgb[3]);

// Counts a sampled subset of the frame's pixels into the four planes: every pixel of a dimension
// up to 255 pixels, 128 to 192 positions of a larger one. Never reads outside the frame: a Bayer
// sample whose 2x2 block would leave the frame is skipped. Throws std::runtime_error "Unknown
// image_type in get_histogram." for a type outside 1 to 14.
void get_histogram(const zor_imagesource::image_descriptor& frame, histogram_data& planes);

} // namespace HistogramHelper

namespace app {

// The histogram of one device.
//
// On the device's streaming thread updateHistogram counts a frame into a new buffer and leaves
// it pending; on the GUI thread drawing (or an outside reader such as a script) takes the newest
// pending buffer over and draws the selected channels, linearly or logarithmically. The three
// display settings ("showZeros", "channels", "displayMode") are a parameter store whose JSON
// form is the device's "_histogram.json" file.
class Histogram : public IHistogramCounts {
public:
    Histogram();
    Histogram(const Histogram&) = delete;
    Histogram& operator=(const Histogram&) = delete;

    // True at most every 100 ms (and then remembers the time).
    bool needUpdate();
    // Whether an outside reader asked for data since the last call; clears the request.
    bool needDataExternal();
    // Counts the frame and leaves the result pending; the previous pending result stays when
    // the frame's type is unknown (which throws).
    void updateHistogram(const zor_imagesource::image_descriptor& frame);
    // Takes the pending result over as the current data.
    void acquireLatestData();
    // For outside readers: asks for data, takes the newest over and copies the raw counts of
    // one plane (256 zeros before any data).
    Plane latestCounts(Channel channel);

    // Draws the selected channels; width and height are those of one plane. Nothing is drawn
    // before the first data arrived.
    void drawHistogram(zorgx::Graphics& g, int x, int y, int width, int height);
    // One plane as filled columns with an outline; a maximum of 0 draws empty columns.
    void drawHistogramPlane(zorgx::Graphics& g, const Plane& plane, zorgx::Color fill,
                            zorgx::Color outline, float x, float y, int width, int height,
                            int maximum, bool showZeros);

    void setShowZerosEnabled(bool on);
    void setChannelsMode(const std::wstring& mode);
    void setDisplayMode(const std::wstring& mode);
    bool showZeros() const;
    std::wstring channelsMode() const;
    std::wstring displayMode() const;

    // The settings file; a missing or empty file leaves the settings as they are.
    void save(const std::filesystem::path& path);
    void load(const std::filesystem::path& path);

    static constexpr zorgx::Color RED{160, 0, 0, 255};
    static constexpr zorgx::Color RED2{200, 0, 0, 255};
    static constexpr zorgx::Color GREEN{0, 120, 0, 255};
    static constexpr zorgx::Color GREEN2{0, 160, 0, 255};
    static constexpr zorgx::Color BLUE{8, 32, 196, 255};
    static constexpr zorgx::Color BLUE2{16, 64, 224, 255};
    static constexpr zorgx::Color GRAY{128, 128, 128, 255};
    static constexpr zorgx::Color GRAY2{128, 128, 128, 255};

    helper::ParameterContainer parameters;
    int plane_gap = 16;        // between the stacked planes of the "RGB" display
    std::mutex data_lock;      // guards pending_data, pending_type and the take-over
    std::mutex parameter_lock; // taken by the setters and while drawing reads the settings
    std::shared_ptr<helper::boolParameter> show_zeros_parameter;
    std::shared_ptr<helper::listParameter> channels_parameter;
    std::shared_ptr<helper::listParameter> display_mode_parameter;
    // GUI side: the prepared planes and the current data.
    bool has_data = false;
    int shown_type = 0;
    std::array<Plane, 4> planes{};
    std::unique_ptr<HistogramHelper::histogram_data> current_data;
    int current_type = 0;
    std::atomic<bool> data_requested{false};
    std::int64_t last_update_time = 0; // streaming thread only
    std::unique_ptr<HistogramHelper::histogram_data> pending_data;
    int pending_type = 0;

    // The clock of needUpdate (milliseconds); tests replace it.
    std::int64_t (*clock)() = &zorgx::millisecs;
};

} // namespace app
