// The simulated cameras: the built-in pair, or the list read from the environment, parsed into
// models, serials and stream modes with an error per bad entry.

#include "camera_stack/sim/camera_list.h"

#include <charconv>
#include <cstdlib>

namespace ovix_sim {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

// Always yields at least one piece, and each separator adds one more, so an empty text gives one
// empty piece and "a;;b" gives "a", "", "b", each trimmed; callers decide what an empty piece
// means (the list parser skips it, a format lookup rejects it).
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        size_t pos = s.find(sep, start);
        // With no separator left, npos as the length takes the rest of the text.
        out.push_back(trim(s.substr(start, pos == std::string_view::npos ? pos : pos - start)));
        if (pos == std::string_view::npos) {
            break;
        }
        start = pos + 1;
    }
    return out;
}

// Accepts only a whole decimal number after trimming: from_chars rejects a leading plus and values
// that overflow int, and the end check rejects trailing text such as "30fps".
bool parse_int(std::string_view s, int& out) {
    s = trim(s);
    if (s.empty()) {
        return false;
    }
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

// "30" becomes 30/1 and "15/2" stays 15/2, unreduced; numerator and denominator must both be
// positive, so "0" and "30/0" fail.
bool parse_rate(std::string_view s, fraction& out) {
    auto slash = s.find('/');
    if (slash == std::string_view::npos) {
        out.den = 1;
        return parse_int(s, out.num) && out.num > 0;
    }
    return parse_int(s.substr(0, slash), out.num) && parse_int(s.substr(slash + 1), out.den) &&
           out.num > 0 && out.den > 0;
}

// Reads the text after "bin" or "skip", for example "2x2", with both factors at least 1; the
// result is rebuilt from the parsed numbers, so "02x2" is stored as "2x2".
bool parse_factor(std::string_view s, std::string& out) {
    auto x = s.find('x');
    int h = 0, v = 0;
    if (x == std::string_view::npos || !parse_int(s.substr(0, x), h) ||
        !parse_int(s.substr(x + 1), v) || h < 1 || v < 1) {
        return false;
    }
    out = std::to_string(h) + "x" + std::to_string(v);
    return true;
}

// "fmt+fmt@WxH@rates[@binAxB|@skipAxB]" -> one mode per media type.
bool parse_mode(std::string_view spec, std::vector<stream_mode>& modes, std::string& error) {
    // Three or four '@' parts: "GRAY8@720x540@1-120@skip2x2" splits into formats, size, rates and
    // the option.
    auto parts = split(spec, '@');
    if (parts.size() < 3 || parts.size() > 4) {
        error = "mode '" + std::string(spec) + "' needs formats@WIDTHxHEIGHT@rates";
        return false;
    }
    stream_mode base;
    auto x = parts[1].find('x');
    // Width and height must each lie in 2..16384.
    if (x == std::string_view::npos || !parse_int(parts[1].substr(0, x), base.width) ||
        !parse_int(parts[1].substr(x + 1), base.height) || base.width < 2 || base.height < 2 ||
        base.width > 16384 || base.height > 16384) {
        error = "invalid size '" + std::string(parts[1]) + "'";
        return false;
    }
    // A dash makes a range of exactly two rates: "1-120" gives rates {1/1, 120/1} with
    // rate_is_range set.
    auto dash = parts[2].find('-');
    if (dash != std::string_view::npos) {
        fraction lo, hi;
        if (!parse_rate(parts[2].substr(0, dash), lo) ||
            !parse_rate(parts[2].substr(dash + 1), hi)) {
            error = "invalid frame-rate range '" + std::string(parts[2]) + "'";
            return false;
        }
        base.rates = {lo, hi};
        base.rate_is_range = true;
    } else {
        // Otherwise a '+' list kept in written order: "60+30+15+15/2" gives four rates.
        for (auto r : split(parts[2], '+')) {
            fraction f;
            if (!parse_rate(r, f)) {
                error = "invalid frame rate '" + std::string(r) + "'";
                return false;
            }
            base.rates.push_back(f);
        }
    }
    if (parts.size() == 4) {
        std::string_view opt = parts[3];
        bool ok = false;
        // An option that starts with neither "bin" nor "skip" leaves ok false and fails the whole
        // mode.
        if (opt.substr(0, 3) == "bin") {
            ok = parse_factor(opt.substr(3), base.binning);
        } else if (opt.substr(0, 4) == "skip") {
            ok = parse_factor(opt.substr(4), base.skipping);
        }
        if (!ok) {
            error = "invalid binning or skipping '" + std::string(opt) + "'";
            return false;
        }
    }
    // YUV has a mode of its own, as its caps state the colour encoding the grey formats lack.
    stream_mode bayer = base, raw = base, yuv = base;
    // All three candidate modes share the size, rates and option; only the formats are sorted
    // among them.
    bayer.media_type = "video/x-bayer";
    raw.media_type = "video/x-raw";
    yuv.media_type = "video/x-raw";
    yuv.colorimetry = yuv_colorimetry;
    // Each format goes to the mode of its kind; any unknown name fails the spec before anything
    // reaches `modes`, so a failing spec adds no mode.
    for (auto f : split(parts[0], '+')) {
        auto info = lookup_format(f);
        if (!info.valid) {
            error = "unknown format '" + std::string(f) + "'";
            return false;
        }
        // YUY2 packs two neighbouring pixels into four bytes that share chroma, so an odd width
        // cannot be stored.
        if (info.yuy2 && base.width % 2 != 0) {
            error = "YUY2 needs an even width";
            return false;
        }
        (info.bayer ? bayer : info.yuy2 ? yuv : raw).formats.emplace_back(f);
    }
    // Only modes that got formats are kept, always in the order Bayer, YUV, grey:
    // "bggr+YUY2@640x480@120+60+30" yields a video/x-bayer mode, then a video/x-raw mode with
    // YUY2.
    for (stream_mode* mode : {&bayer, &yuv, &raw}) {
        if (!mode->formats.empty()) {
            modes.push_back(std::move(*mode));
        }
    }
    return true;
}

// The first three fields name the camera; every later field is a keyword or a mode spec, so a
// camera made only of keywords passes the field count but fails with "has no mode".
bool parse_camera(std::string_view text, camera_desc& cam, std::string& error) {
    auto fields = split(text, ',');
    if (fields.size() < 4) {
        error = "camera '" + std::string(text) + "' needs model,serial,type,mode...";
        return false;
    }
    cam.model = fields[0];
    cam.serial = fields[1];
    cam.type = fields[2];
    if (cam.model.empty() || cam.serial.empty() || cam.type.empty()) {
        error = "camera '" + std::string(text) + "' has an empty model, serial or type";
        return false;
    }
    for (size_t i = 3; i < fields.size(); ++i) {
        auto item = fields[i];
        // "lens" gives the lens with the camera's own automatics, "manual-lens" without them; if
        // both appear, the later one wins.
        if (item == "lens" || item == "manual-lens") {
            cam.has_lens = true;
            cam.lens_auto = item == "lens";
        } else if (item == "no-auto") {
            cam.automatics = false;
        } else if (item == "device-info") {
            cam.device_info = true;
        } else if (item.substr(0, 5) == "lose=") {
            if (!parse_int(item.substr(5), cam.lose_after) || cam.lose_after < 1) {
                error = "invalid '" + std::string(item) + "'";
                return false;
            }
        } else if (!parse_mode(item, cam.modes, error)) {
            return false;
        }
    }
    if (cam.modes.empty()) {
        error = "camera '" + cam.serial + "' has no mode";
        return false;
    }
    // Colour is decided after all modes are read: true when any mode holds a Bayer or YUY2 format.
    for (const auto& m : cam.modes) {
        for (const auto& f : m.formats) {
            auto info = lookup_format(f);
            if (info.bayer || info.yuy2) {
                cam.color = true;
            }
        }
    }
    return true;
}

} // namespace

// An unknown name returns valid false with the one-byte, 255 defaults. Bayer names are one of four
// patterns plus an optional depth: "rggb12" gives pattern 3, two bytes and a maximum of 4095,
// while "bggr8" comes back bayer but not valid.
format_info lookup_format(std::string_view format) {
    format_info info;
    if (format == "GRAY8") {
        info.valid = true;
        return info;
    }
    if (format == "GRAY16_LE") {
        info.valid = true;
        info.bytes_per_pixel = 2;
        info.max_value = 65535;
        return info;
    }
    if (format == "YUY2") {
        info.valid = true;
        info.yuy2 = true;
        info.bytes_per_pixel = 2;
        return info;
    }
    static constexpr std::string_view patterns[] = {"bggr", "gbrg", "grbg", "rggb"};
    for (int p = 0; p < 4; ++p) {
        if (format.substr(0, 4) != patterns[p]) {
            continue;
        }
        auto depth = format.substr(4);
        info.bayer = true;
        info.pattern = p;
        // A bare pattern name is 8-bit and keeps the one-byte, 255 defaults.
        if (depth.empty()) {
            info.valid = true;
        } else if (depth == "10" || depth == "12" || depth == "16") {
            info.valid = true;
            info.bytes_per_pixel = 2;
            info.max_value = depth == "10" ? 1023u : depth == "12" ? 4095u : 65535u;
        }
        return info;
    }
    return info;
}

// The built-in list goes through the same parser with its errors discarded; it yields two cameras,
// the first with five modes (its last spec splits into a Bayer and a YUY2 mode) and colour set,
// the second with three grey modes.
std::vector<camera_desc> default_cameras() {
    std::vector<std::string> errors;
    return parse_camera_list("OVX-Z2000C,47110001,usb,"
                             "bggr@1920x1080@60+30+15+15/2,"
                             "bggr16@1920x1080@30+15,"
                             "YUY2@1920x1080@30+15,"
                             "bggr+YUY2@640x480@120+60+30,"
                             "lens;"
                             "OVX-M1300,47110002,gige,"
                             "GRAY8+GRAY16_LE@1440x1080@1-60,"
                             "GRAY8+GRAY16_LE@720x540@1-120@bin2x2,"
                             "GRAY8@720x540@1-120@skip2x2",
                             errors);
}

// Empty entries, such as after a trailing ';', are skipped silently; unreadable entries add an
// error and are skipped; a later camera with an already listed serial is rejected and the first
// one kept; order is otherwise preserved.
std::vector<camera_desc> parse_camera_list(std::string_view text,
                                           std::vector<std::string>& errors) {
    std::vector<camera_desc> cameras;
    for (auto entry : split(text, ';')) {
        if (entry.empty()) {
            continue;
        }
        camera_desc cam;
        std::string error;
        if (!parse_camera(entry, cam, error)) {
            errors.push_back(error);
            continue;
        }
        bool duplicate = false;
        for (const auto& c : cameras) {
            duplicate = duplicate || c.serial == cam.serial;
        }
        if (duplicate) {
            errors.push_back("serial '" + cam.serial + "' is listed twice");
            continue;
        }
        cameras.push_back(std::move(cam));
    }
    return cameras;
}

// Only an unset variable falls back to the defaults; a set but empty one gives no cameras. Without
// an `errors` vector the messages go to a local one and are dropped.
std::vector<camera_desc> current_cameras(std::vector<std::string>* errors) {
    const char* env = std::getenv(camera_list_env);
    if (env == nullptr) {
        return default_cameras();
    }
    std::vector<std::string> local;
    return parse_camera_list(env, errors ? *errors : local);
}

} // namespace ovix_sim
