// The simulated cameras: what each one is called and which modes it streams.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ovix_sim {

struct fraction {
    int num = 0;
    int den = 1;
    friend bool operator==(const fraction&, const fraction&) = default;
};

// One caps structure of a camera: a media type with its formats at one size.
// The colour encoding of the simulated YUY2 frames, as caps state it: full range (luma 0 to 255,
// chroma 128 for grey), BT.601 matrix.
inline constexpr const char* yuv_colorimetry = "1:4:0:0";

struct stream_mode {
    std::string media_type;           // "video/x-bayer" or "video/x-raw"
    std::vector<std::string> formats; // caps "format" strings
    int width = 0;
    int height = 0;
    std::vector<fraction> rates; // listed frame rates, or ...
    bool rate_is_range = false;  // ... rates[0]..rates[1] as a range
    std::string binning;         // "2x2" or empty
    std::string skipping;        // "2x2" or empty
    std::string colorimetry;     // caps "colorimetry" of YUV modes, else empty
};

struct camera_desc {
    std::string model;
    std::string serial;
    std::string type;
    std::vector<stream_mode> modes;
    bool has_lens = false;  // Iris and Focus ...
    bool lens_auto = false; // ... with the camera's own IrisAuto and FocusAuto
    bool automatics = true; // ExposureAuto, GainAuto, BalanceWhiteAuto and the white-balance claim
    bool color = false;     // true when any Bayer or YUV format is offered
    int lose_after = 0;     // the camera disappears after this many frames; 0: never
    // DeviceUserID, SensorWidth and SensorHeight: names the application's property table does
    // not know, for the tests of what it does with such names.
    bool device_info = false;
};

// Name of the environment variable that replaces the default camera list.
inline constexpr const char* camera_list_env = "OVIX_SIM_CAMERAS";

// The two cameras offered when the environment variable is not set.
std::vector<camera_desc> default_cameras();

// Parses a camera list (grammar in camera_stack/README.md). Cameras that cannot be read are
// skipped; a text for each goes to `errors`.
std::vector<camera_desc> parse_camera_list(std::string_view text, std::vector<std::string>& errors);

// The cameras of this process: the environment variable's list, or the defaults when unset.
std::vector<camera_desc> current_cameras(std::vector<std::string>* errors = nullptr);

// Pixel layout of a caps format string.
struct format_info {
    bool valid = false;
    bool bayer = false;
    bool yuy2 = false;
    int bytes_per_pixel = 1;  // bytes per pixel (YUY2: 2)
    unsigned max_value = 255; // largest sample value
    int pattern = 0;          // Bayer: 0 bggr, 1 gbrg, 2 grbg, 3 rggb
};
format_info lookup_format(std::string_view format);

} // namespace ovix_sim
