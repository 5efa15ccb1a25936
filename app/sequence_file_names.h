#pragma once

// SequenceFileNames, the names a sequence run can give its images, used to find the files it could
// overwrite.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace app {

// The file names that a run of an image sequence (or a single sequence snap) can give its
// images: prefix, then "_" and the index when indexed, then the time stamp ("_" hour "_"
// minute "_" second, with "_" day "_" month "_" year before it when dated), then the extension;
// every number is written without leading zeros. Used before a run or snap starts to find the
// files of the target folder it could overwrite.
struct SequenceFileNames {
    std::string prefix;    // UTF-8, as in the file names
    std::string extension; // with its dot, in lower case: ".bmp"
    bool indexed = true;
    std::uint64_t first = 0;            // index of the first image
    std::optional<std::uint64_t> count; // images at most; none: until the run is stopped
    bool stamped = false;
    bool dated = false;
    // The earliest time an image is taken. Only dated stamps can be told apart by it: a stamp
    // of the time of day recurs every day.
    std::time_t from = 0;

    // Whether an image can be written under this name (a file name without folder). An
    // extension in other letter cases counts too: such a file is one the user sees as the same.
    bool canWrite(const std::string& file_name) const;
};

} // namespace app
