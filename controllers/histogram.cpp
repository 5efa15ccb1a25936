// Counting sampled pixels of every image type into the histogram planes, handing the newest
// counts to the GUI thread, and drawing them.

#include "controllers/histogram.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "helper/folders.h"
#include "imageutil/image.h"

namespace HistogramHelper {

using zor_imagesource::image_descriptor;
using zor_imagesource::image_type;

namespace {

// The planes are 256-bin blocks in one array, in the order red, green, blue, gray; an index is
// plane offset plus level, e.g. green level 10 is bin 266.
constexpr int red_plane = 0;
constexpr int green_plane = 256;
constexpr int blue_plane = 512;
constexpr int gray_plane = 768;

// Adds one count to each colour plane for a pixel, plus one to the gray plane.
struct Counter {
    histogram_data& data;

    void rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        data[red_plane + r] += 1.0f;
        data[green_plane + g] += 1.0f;
        data[blue_plane + b] += 1.0f;
        // The weights 79 + 150 + 27 sum to 256, so the shift keeps the gray level within 0 to 255:
        // white 255, 255, 255 gives exactly 255.
        data[gray_plane + ((79 * r + 150 * g + 27 * b) >> 8)] += 1.0f;
    }
};

// Calls sample(line, x, y) for every sampled pixel: each row and column of a dimension up to 255
// pixels, every (size / 128)-th of a larger one.
template <class Sample>
void for_each_sample(const image_descriptor& frame, Sample sample) {
    const std::uint32_t width = frame.width;
    const std::uint32_t height = frame.height;
    // Example: 640 columns give a step of 5 and 128 samples (0 to 635); 1000 columns give a step
    // of 7 and 143 samples (0 to 994); 255 or fewer are all sampled.
    const std::uint32_t row_step = height > 255 ? height / 128 : 1;
    const std::uint32_t column_step = width > 255 ? width / 128 : 1;
    for (std::uint32_t y = 0; y < height; y += row_step) {
        // Rows are addressed through the pitch, so bytes past a row's pixels are not sampled.
        const std::uint8_t* line = frame.data + static_cast<std::size_t>(y) * frame.pitch;
        for (std::uint32_t x = 0; x < width; x += column_step) {
            sample(line, x, y);
        }
    }
}

// Where red, green and blue lie in the 2x2 block right of and below a sample, by pattern.
struct BayerLayout {
    // Offsets within the 2x2 block; green needs no row offset because the green in the sample's
    // own row is used.
    int red_x, red_y, green_x, blue_x, blue_y;
};

// For RGGB: red at the sample, green to its right, blue diagonally below right.
constexpr BayerLayout rggb{0, 0, 1, 1, 1};
constexpr BayerLayout grbg{1, 0, 0, 0, 1};
constexpr BayerLayout gbrg{0, 1, 0, 1, 0};
constexpr BayerLayout bggr{1, 1, 1, 0, 0};

// Bayer samples are not moved to the pattern's grid: the block starts at the sample itself, and
// green is the one in the sample's own row. A sample whose block would leave the frame is
// skipped.
template <int BytesPerSample>
void count_bayer(const image_descriptor& frame, BayerLayout layout, Counter& counter) {
    // A 16-bit sample contributes its second byte, the same byte that the RGB64 and MONO16 cases
    // count.
    const auto value = [](const std::uint8_t* p) { return BytesPerSample == 1 ? p[0] : p[1]; };
    for_each_sample(frame, [&](const std::uint8_t* line, std::uint32_t x, std::uint32_t y) {
        // The block reads x + 1 and y + 1, so a sample in the last column or row cannot start one;
        // in a frame one pixel wide every sample is skipped.
        if (x + 1 >= frame.width || y + 1 >= frame.height) {
            return;
        }
        const std::uint8_t* rows[2] = {line, line + frame.pitch};
        const auto at = [&](int dx, int dy) {
            return value(rows[dy] + static_cast<std::size_t>(x + dx) * BytesPerSample);
        };
        counter.rgb(at(layout.red_x, layout.red_y), at(layout.green_x, 0),
                    at(layout.blue_x, layout.blue_y));
    });
}

} // namespace

// Converts through ImageUtil's RGBA conversion and drops the alpha byte.
void yuv_to_rgb(std::uint8_t y, std::uint8_t u, std::uint8_t v, std::uint8_t rgb[3]) {
    // Full range, as the live view and the saved images show the frame: the histogram counts
    // the levels the user sees.
    std::uint8_t rgba[4];
    ImageUtil::yuv_to_rgba(y, u, v, rgba);
    std::copy_n(rgba, 3, rgb);
}

void get_histogram(const image_descriptor& frame, histogram_data& planes) {
    // The planes are cleared before any check, so a frame that throws or has no pixels leaves
    // all-zero counts rather than old ones.
    planes.fill(0.0f);
    const auto type = frame.type;
    // Type values outside 1 to 14 throw; a type inside that range without a case below leaves the
    // counts at zero.
    if (static_cast<int>(type) < 1 || static_cast<int>(type) > 14) {
        throw std::runtime_error("Unknown image_type in get_histogram.");
    }
    if (frame.width == 0 || frame.height == 0 || !frame.data) {
        return;
    }

    Counter counter{planes};
    switch (type) {
    case image_type::RGB24:
    case image_type::RGB32: {
        const std::uint32_t bpp = type == image_type::RGB24 ? 3 : 4;
        for_each_sample(frame, [&](const std::uint8_t* line, std::uint32_t x, std::uint32_t) {
            const std::uint8_t* p = line + static_cast<std::size_t>(x) * bpp;
            // Pixels are stored blue, green, red (plus a fourth byte for RGB32), so p[2] is red.
            counter.rgb(p[2], p[1], p[0]);
        });
        break;
    }
    case image_type::RGB64:
        for_each_sample(frame, [&](const std::uint8_t* line, std::uint32_t x, std::uint32_t) {
            const std::uint8_t* p = line + static_cast<std::size_t>(x) * 8;
            counter.rgb(p[5], p[3], p[1]); // high bytes of words 2, 1, 0
        });
        break;
    case image_type::MONO8:
        for_each_sample(frame, [&](const std::uint8_t* line, std::uint32_t x, std::uint32_t) {
            // Monochrome 8-bit frames fill only the gray plane; the colour planes stay zero.
            planes[gray_plane + line[x]] += 1.0f;
        });
        break;
    case image_type::MONO16:
        for_each_sample(frame, [&](const std::uint8_t* line, std::uint32_t x, std::uint32_t) {
            const std::uint8_t high = line[static_cast<std::size_t>(x) * 2 + 1];
            // The high byte goes into all four planes, so every channel view shows the same
            // distribution.
            for (int plane : {red_plane, green_plane, blue_plane, gray_plane}) {
                planes[plane + high] += 1.0f;
            }
        });
        break;
    case image_type::RGGB8:
        count_bayer<1>(frame, rggb, counter);
        break;
    case image_type::GRBG8:
        count_bayer<1>(frame, grbg, counter);
        break;
    case image_type::GBRG8:
        count_bayer<1>(frame, gbrg, counter);
        break;
    case image_type::BGGR8:
        count_bayer<1>(frame, bggr, counter);
        break;
    case image_type::RGGB16:
        count_bayer<2>(frame, rggb, counter);
        break;
    case image_type::GRBG16:
        count_bayer<2>(frame, grbg, counter);
        break;
    case image_type::GBRG16:
        count_bayer<2>(frame, gbrg, counter);
        break;
    case image_type::BGGR16:
        count_bayer<2>(frame, bggr, counter);
        break;
    case image_type::YUV422:
        for_each_sample(frame, [&](const std::uint8_t* line, std::uint32_t x, std::uint32_t) {
            // Two pixels share a 4-byte group: bytes 0 and 2 are their Y, bytes 1 and 3 the U and
            // V both use; x 5 reads the group at byte 8 and takes Y from byte 10.
            const std::uint8_t* pair = line + static_cast<std::size_t>(x / 2) * 4;
            std::uint8_t rgb[3];
            yuv_to_rgb(x % 2 == 0 ? pair[0] : pair[2], pair[1], pair[3], rgb);
            counter.rgb(rgb[0], rgb[1], rgb[2]);
        });
        break;
    default:
        break;
    }
}

} // namespace HistogramHelper

namespace app {

using zor_imagesource::image_type;

namespace {

float plane_maximum(const Histogram::Plane& plane) {
    return *std::max_element(plane.begin(), plane.end());
}

} // namespace

Histogram::Histogram() {
    // These names are the keys the settings file stores; the defaults are no zero marking, all
    // three colours and a linear scale.
    show_zeros_parameter = parameters.addBoolParameter(L"showZeros", false);
    channels_parameter =
        parameters.addListParameter(L"channels", {L"RGB", L"R", L"G", L"B", L"Grayscale"}, L"RGB");
    display_mode_parameter =
        parameters.addListParameter(L"displayMode", {L"Linear", L"Logarithmic"}, L"Linear");
}

// True at most once per 100 units of clock(); only a true answer moves the window, so calls inside
// it do not postpone the next update.
bool Histogram::needUpdate() {
    const std::int64_t now = clock();
    if (now - last_update_time < 100) {
        return false;
    }
    last_update_time = now;
    return true;
}

bool Histogram::needDataExternal() {
    // Reports and clears the flag latestCounts sets: true once per request, however many calls
    // follow.
    return data_requested.exchange(false);
}

void Histogram::updateHistogram(const zor_imagesource::image_descriptor& frame) {
    // The counting runs outside the lock, so the GUI thread waits only for the hand-over. An
    // unread earlier result is replaced, so only the newest counts reach the GUI; if get_histogram
    // throws, the pending result stays as it was.
    auto data = std::make_unique<HistogramHelper::histogram_data>();
    HistogramHelper::get_histogram(frame, *data);
    std::lock_guard lock(data_lock);
    pending_data = std::move(data);
    pending_type = static_cast<int>(frame.type);
}

void Histogram::acquireLatestData() {
    std::lock_guard lock(data_lock);
    // Without new counts the current ones stay, so the view keeps its last histogram between
    // frames.
    if (!pending_data) {
        return;
    }
    current_data = std::move(pending_data);
    current_type = pending_type;
}

// Sets the request flag before reading, so the producer learns that counts are wanted; the
// channel's value times 256 picks the plane, and all zeros come back until counts have arrived.
Histogram::Plane Histogram::latestCounts(Channel channel) {
    data_requested = true;
    acquireLatestData();
    Plane counts{};
    std::lock_guard lock(data_lock);
    if (current_data) {
        const auto begin = current_data->begin() + static_cast<std::ptrdiff_t>(channel) * 256;
        std::copy(begin, begin + 256, counts.begin());
    }
    return counts;
}

void Histogram::drawHistogram(zorgx::Graphics& g, int x, int y, int width, int height) {
    std::wstring mode;
    std::wstring channels;
    bool zeros = false;
    {
        // The parameters are copied under their own lock, which is released before drawing, so
        // setters on other threads wait only for the copy.
        std::lock_guard lock(parameter_lock);
        mode = displayMode();
        channels = channelsMode();
        zeros = showZeros();
    }

    acquireLatestData();
    {
        std::lock_guard lock(data_lock);
        // Without any counts yet, planes and has_data keep their earlier values, and
        // drawHistogramPlane draws nothing while has_data is false.
        if (current_data) {
            for (int p = 0; p < 4; ++p) {
                for (int bin = 0; bin < 256; ++bin) {
                    const float v = (*current_data)[p * 256 + bin];
                    // Logarithmic: ln(v) / ln(1.1), so one sample and none stay as they are.
                    planes[p][bin] =
                        mode == L"Linear" || v <= 1.0f ? v : std::log(v) / std::log(1.1f);
                }
            }
            has_data = true;
            // The switch to Grayscale happens only when the image type changes, so the user can
            // pick another channel afterwards; it shows from the next draw, as channels was read
            // above.
            if (current_type != shown_type) {
                shown_type = current_type;
                const auto type = static_cast<image_type>(shown_type);
                if (type == image_type::MONO8 || type == image_type::MONO16) {
                    channels_parameter->setValue(L"Grayscale");
                }
            }
        }
    }

    g.pushTransform();
    g.translate(static_cast<float>(x), static_cast<float>(y));
    const auto top_of = [](const Plane& plane) { return static_cast<int>(plane_maximum(plane)); };
    if (channels == L"RGB") {
        // The three colour planes share one maximum so their heights compare; they are stacked
        // height plus plane_gap apart.
        const int maximum =
            std::max({top_of(planes[red]), top_of(planes[green]), top_of(planes[blue])});
        const float gap = static_cast<float>(height + plane_gap);
        drawHistogramPlane(g, planes[red], RED, RED2, 0, 0, width, height, maximum, zeros);
        drawHistogramPlane(g, planes[green], GREEN, GREEN2, 0, gap, width, height, maximum, zeros);
        drawHistogramPlane(g, planes[blue], BLUE, BLUE2, 0, 2 * gap, width, height - 1, maximum,
                           zeros);
    } else if (channels == L"R") {
        drawHistogramPlane(g, planes[red], RED, RED2, 0, 0, width, height, top_of(planes[red]),
                           zeros);
    } else if (channels == L"G") {
        drawHistogramPlane(g, planes[green], GREEN, GREEN2, 0, 0, width, height,
                           top_of(planes[green]), zeros);
    } else if (channels == L"B") {
        drawHistogramPlane(g, planes[blue], BLUE, BLUE2, 0, 0, width, height, top_of(planes[blue]),
                           zeros);
    } else {
        // Any other channel value, including "Grayscale", draws the gray plane.
        drawHistogramPlane(g, planes[gray], GRAY, GRAY2, 0, 0, width, height, top_of(planes[gray]),
                           zeros);
    }
    g.popTransform();
}

void Histogram::drawHistogramPlane(zorgx::Graphics& g, const Plane& plane, zorgx::Color fill,
                                   zorgx::Color outline, float x, float y, int width, int height,
                                   int maximum, bool zeros) {
    // Nothing is drawn before the first counts or into an area without columns.
    if (!has_data || width <= 0) {
        return;
    }
    g.setBlend(zorgx::BLEND_ALPHA);
    g.setLineWidth(1.0f);
    g.pushTransform();
    g.translate(x, y);

    // Column i shows the bins around i * step; a single column shows bin 0.
    const float step = width > 1 ? 255.0f / static_cast<float>(width - 1) : 0.0f;
    const float h = static_cast<float>(height);
    std::vector<float> tops(static_cast<std::size_t>(width));
    std::vector<int> bins(static_cast<std::size_t>(width));
    float pos = 0.0f;
    for (int i = 0; i < width; ++i, pos += step) {
        const int k = std::min(static_cast<int>(pos), 255);
        const int n = std::min(k + 1, 255);
        // With width 128 the step is 255 / 127, about 2.008, so column 10 lies at 20.08 and takes
        // plane[20] plus 8% of the difference to plane[21], truncated; k and n stop at 255 so the
        // last column stays inside the plane.
        const int v = static_cast<int>(plane[k]) +
                      static_cast<int>((plane[n] - plane[k]) * (pos - static_cast<float>(k)));
        // An empty plane (maximum 0) has no columns to scale.
        const float filled =
            maximum > 0 ? static_cast<float>(static_cast<int>(v / float(maximum) * h)) : 0.0f;
        // Heights scale to the maximum and truncate: a value of 50 with maximum 200 and height 100
        // fills 25 pixels, so the top lies at 75.
        tops[i] = h - filled;
        bins[i] = k;
    }

    for (int i = 0; i < width; ++i) {
        const float fi = static_cast<float>(i);
        // The outline joins each column's top to the next one; the last column joins itself.
        const int j = std::min(i + 1, width - 1);
        g.setColor(fill);
        g.setAlpha(0.5f);
        // A column with no count still gets a one-pixel bar at the bottom.
        g.drawRectangle(fi, tops[i], 1.0f, std::max(h - tops[i], 1.0f));
        g.setColor(outline);
        g.setAlpha(1.0f);
        g.drawLine(fi, tops[i], static_cast<float>(j), tops[j]);
        g.drawRectangle(fi, h, 1.0f, 1.0f);
    }

    if (zeros) {
        g.setColor(196.0f, 196.0f, 64.0f);
        for (int i = 0; i < width; ++i) {
            // Marks the columns whose sampled bin holds less than one count, over the full height;
            // the logarithmic mode keeps 0 at 0, so the marks match in both modes.
            if (plane[bins[i]] < 1.0f) {
                g.drawRectangle(static_cast<float>(i), 0.0f, 1.0f, h);
            }
        }
    }
    g.popTransform();
}

void Histogram::setShowZerosEnabled(bool on) {
    std::lock_guard lock(parameter_lock);
    // The setters take the same lock drawHistogram takes for its copy.
    show_zeros_parameter->setValue(on);
}

void Histogram::setChannelsMode(const std::wstring& mode) {
    std::lock_guard lock(parameter_lock);
    channels_parameter->setValue(mode);
}

void Histogram::setDisplayMode(const std::wstring& mode) {
    std::lock_guard lock(parameter_lock);
    display_mode_parameter->setValue(mode);
}

bool Histogram::showZeros() const {
    // Read without a lock; drawHistogram calls these under parameter_lock.
    return show_zeros_parameter->value;
}

std::wstring Histogram::channelsMode() const {
    return channels_parameter->value;
}

std::wstring Histogram::displayMode() const {
    return display_mode_parameter->value;
}

void Histogram::save(const std::filesystem::path& path) {
    helper::save_text_file(path, parameters.serialize());
}

void Histogram::load(const std::filesystem::path& path) {
    // A missing file leaves the current parameters and an empty one is skipped; nothing here
    // catches an exception from reading or deserializing.
    if (!std::filesystem::exists(path)) {
        return;
    }
    const std::string text = helper::load_text_file(path);
    if (!text.empty()) {
        parameters.deserialize(text);
    }
}

} // namespace app
