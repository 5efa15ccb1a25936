#pragma once

// The recording's video file interface: the codec description, the open file that takes frames,
// and the write error that ends a recording.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The video files of a recording: a codec description and an open MP4 file that takes equally
// sized 32-bit frames (blue, green, red, alpha) and writes them as H.264 or H.265 video.
namespace avi_writer {

// What a recording is encoded with. A plain record, shared between the recording plug-in, which
// edits quality and hardware-encoding wish, and the file that is opened with it.
struct ICodec {
    std::string name;
    int kind = 0;                  // 0 "H264", 1 "H265", 2 "WMV3", 3 "RGB32"
    int quality = 75;              // 0 to 100 in use
    bool hardwareEncoding = false; // carried for the settings; the writer does not read it
};

// An open video file of one frame size. Used by one thread at a time.
class IAviFile {
public:
    virtual ~IAviFile() = default;
    // One frame of the file's size: 4 bytes a pixel (blue, green, red, alpha), `stride` bytes
    // from one row to the next, top row first. `time` is when the frame was taken, on any clock
    // that does not go back: the file places each frame at its time after the first frame's, so
    // the video lasts as long as the recording did even when frames were lost on the way.
    // Throws std::runtime_error "Wrong image size." for another size (nothing else happens
    // then) and avi_writer::WriteError when the encoder or the file fails.
    virtual void addFrame(unsigned char* data, int width, int height, int stride,
                          std::chrono::nanoseconds time) = 0;
    // Writes what the encoder still holds and the file's index, then closes the file. Throws
    // avi_writer::WriteError "Failed to close file: <reason>" when the file could not be
    // finished; the file is closed all the same. A second call does nothing.
    virtual void close() = 0;
};

// The file or the encoder failed while a recording runs (disk full, medium gone): the file
// cannot be continued.
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The codecs the user can choose, in the order offered: "H264", "H265".
std::vector<std::string> availableCodecs();

// Which file a video file is, whatever name it was opened by (hard and symbolic links have
// names of their own): the file system's device and inode numbers.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Asked by createAviFile with the file it has opened, before anything of that file is changed:
// throws to refuse it. The file is then closed as it was found (nothing truncated, nothing
// written) and the exception passes on to createAviFile's caller.
using OpenCheck = std::function<void(const FileIdentity&)>;

// A description for the name with quality 75 and hardware encoding off. Besides the offered
// names, "WMV3" and "RGB32" are accepted (recorded as H.264). Throws std::runtime_error
// "AviCodec::AviCodec: Unknown codec name <name>" for any other name.
std::shared_ptr<ICodec> createAviCodec(const std::string& name);

// Creates the file and writes its header. The file is always an MP4 file: the path's extension
// is replaced by ".mp4" (appended when it has none), and the caller's path holds that name
// afterwards. Odd widths and heights lose their last column or row (the encoders need even
// sizes); a frame rate that gives no usable time base (0, negative, not a number) records at
// `default_fps`. Throws std::runtime_error naming the step that failed; "Failed to open file:
// <reason>" when the file cannot be created or the path names no regular file (a FIFO, a
// device), which is then not opened. An existing file is opened without truncating it first:
// `check` (when given) sees which file that is and may refuse it, and only then is it emptied.
std::shared_ptr<IAviFile> createAviFile(std::filesystem::path& path, ICodec& codec, int width,
                                        int height, float fps, const OpenCheck& check = {});

// Frame rate of a file made with a frame rate that cannot be used.
inline constexpr float default_fps = 30.0f;

// The bit rate a file is encoded at: 500 kbit/s plus quality² kbit/s for 1920 x 1080 pixels at
// 24 frames per second, scaled by the pixel rate (the frame rate counted in whole frames).
// Computed in single precision step by step, so it may differ by one from the exact value.
std::int64_t bitRate(int width, int height, float fps, int quality);

} // namespace avi_writer
