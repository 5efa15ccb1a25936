// DeviceFormats, the format catalogue of one device: its video formats and the pixel type
// offered, the starting format, frame rates, binning and skipping, video norms and input
// channels, read from and applied to the device's image source.
#pragma once

#include <string>
#include <vector>

#include "base/vec2.h"
#include "imagesource/imagesource_base.h"

namespace app {

// The format catalogue of one device, over its image source.
//
// It adds to the source's raw lists the rules that decide which pixel type is offered, which
// format a newly opened device starts with, which frame rate goes with a format and which
// resolution follows a change of binning. Queries answer empty or zero while the source is not
// open; the setters do nothing while it is not valid (by name, binning, frame rate) or not
// open (by type and size, norms, channels). The setters never stop or restart the stream: the
// device and the model do that around them. GUI thread only.
class DeviceFormats {
public:
    // The source outlives the catalogue (both belong to one device controller).
    explicit DeviceFormats(zor_imagesource::imagesource_base& source) : source_(source) {}

    // --- formats ---
    // First of RGB32, RGB64, RGB24, MONO8, the 8-bit and the 16-bit Bayer types (in RGGB,
    // GRBG, GBRG, BGGR order) among the formats; MONO8 when none.
    static zor_imagesource::image_type
    findPreferredType(const std::vector<zor_imagesource::video_format>& formats);
    // The source's formats of the preferred type, in the source's order.
    std::vector<zor_imagesource::video_format> getFilteredVideoformatList();
    std::vector<std::wstring> videoformats();
    // The format a newly opened device starts with: the first preferred resolution offered,
    // else the largest. Throws "Invalid videoformat list." without formats of the preferred
    // type.
    std::wstring findBestVideoformat();
    // Every type offered, in order of first appearance.
    std::vector<zor_imagesource::image_type> pixelformats();
    std::vector<zorgx::Vec2<int>> resolutions(zor_imagesource::image_type type);
    std::vector<zor_imagesource::video_format> videoformatDescs();
    zor_imagesource::video_format videoformatCurrent();
    std::wstring videoformat();
    // Selects a format and the frame rate nearest to the previous one; true when a format was
    // selected (the image type may have changed). The source's exceptions propagate.
    bool setVideoformat(const std::wstring& name);
    // The first format of that type and size, selected as above; false when none matches.
    bool setVideoformat(zor_imagesource::image_type type, zorgx::Vec2<int> size);

    // --- frame rates ---
    std::vector<float> framerates();
    float framerate();
    float max_framerate();
    // The nearest of the rates (the first on a tie); `wanted` itself without rates.
    float nearest_framerate(float wanted);
    // The first of the source's rates that is 60, 50, 30, 25, 20, 15 or 10; else the maximum.
    float reasonable_framerate();
    bool framerateAvailable();
    void setFramerate(float rate);

    // --- binning and skipping ---
    bool isBinningSkippingAvailable();
    std::vector<std::string> BinningSkippingValues();
    std::string BinningSkippingValue();
    // Switches the mode by its text and picks the format of the same type whose area is
    // closest to the current one scaled by the change of factors. A mode the source refuses is
    // undone and reported as std::runtime_error with the source's text.
    void setBinningSkippingValue(const std::string& text);

    // --- norms and input channels ---
    bool videonorms_available();
    std::vector<std::string> videonorms();
    void set_videonorm(const std::string& norm);
    std::string videonorm();
    bool inputchannels_available();
    std::vector<std::string> inputchannels();
    void set_inputchannel(const std::string& channel);
    std::string inputchannel();

private:
    zor_imagesource::imagesource_base& source_;
};

} // namespace app
