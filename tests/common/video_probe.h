#pragma once

// What FFmpeg's own tools (Debian's "ffmpeg" package) read back from a video file, so tests check
// recordings with a reader that is not the writer's:
//
//   const VideoProbe probe = probeVideo(path);
//   EXPECT_EQ(probe.codec, "h264");
//   EXPECT_EQ(probe.frames, 10);
//   const std::vector<std::uint8_t> rgb = decodeFrameRgb(path, 0); // width x height x 3 bytes

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

struct VideoProbe {
    std::string codec; // "h264", "hevc"
    int width = 0;
    int height = 0;
    int frames = 0;        // frames decoded from the whole stream
    std::string frameRate; // "30/1"
    std::string format;    // the container, "mov,mp4,m4a,3gp,3g2,mj2" for MP4
    double duration = 0;   // seconds, as the container gives it
};

namespace video_probe_detail {

inline std::string quoted(const std::filesystem::path& path) {
    std::string text = "'";
    for (const char c : path.string()) {
        if (c == '\'') {
            text += "'\\''";
        } else {
            text += c;
        }
    }
    return text + "'";
}

// Standard output of a command; throws when it cannot run or fails.
inline std::string run(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        throw std::runtime_error("cannot run: " + command);
    }
    std::string output;
    std::array<char, 4096> buffer{};
    std::size_t read = 0;
    while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), read);
    }
    if (::pclose(pipe) != 0) {
        throw std::runtime_error("failed: " + command);
    }
    return output;
}

} // namespace video_probe_detail

// The first video stream of the file, counted frame by frame.
inline VideoProbe probeVideo(const std::filesystem::path& path) {
    const std::string output = video_probe_detail::run(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=codec_name,width,height,nb_read_frames,r_frame_rate:format=format_name,duration "
        "-of default=noprint_wrappers=1 " +
        video_probe_detail::quoted(path) + " 2>/dev/null");
    std::map<std::string, std::string> values;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    VideoProbe probe;
    probe.codec = values["codec_name"];
    probe.width = std::stoi(values.count("width") ? values["width"] : "0");
    probe.height = std::stoi(values.count("height") ? values["height"] : "0");
    probe.frames = std::stoi(values.count("nb_read_frames") ? values["nb_read_frames"] : "0");
    probe.frameRate = values["r_frame_rate"];
    probe.format = values["format_name"];
    probe.duration = values.count("duration") ? std::stod(values["duration"]) : 0.0;
    return probe;
}

// The presentation time of each frame of the first video stream, in seconds, in file order.
inline std::vector<double> framePresentationTimes(const std::filesystem::path& path) {
    const std::string output = video_probe_detail::run(
        "ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -of csv=p=0 " +
        video_probe_detail::quoted(path) + " 2>/dev/null");
    std::vector<double> times;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            times.push_back(std::stod(line));
        }
    }
    return times;
}

// Frame `index` of the file decoded to 8-bit red, green, blue, row by row.
inline std::vector<std::uint8_t> decodeFrameRgb(const std::filesystem::path& path, int index) {
    const std::string output = video_probe_detail::run(
        "ffmpeg -v error -i " + video_probe_detail::quoted(path) + " -vf 'select=eq(n\\," +
        std::to_string(index) + ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
    return {output.begin(), output.end()};
}
