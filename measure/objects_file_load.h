#pragma once

// What loading an objects file came to, with the reason a user is told when it failed.

#include <cstddef>
#include <string>

namespace Measure {

struct ObjectsFileLoad {
    enum class result {
        loaded,
        missing,    // nothing at the path
        not_a_file, // a folder, FIFO, socket or device: never read
        too_large,  // more than Workspace::objectsFileSizeLimit bytes: never read whole
        unreadable, // reason: the system's text
        damaged,    // no objects text: reason: what the reading stopped at
    };
    result status = result::loaded;
    std::string reason;

    explicit operator bool() const noexcept { return status == result::loaded; }
};

} // namespace Measure
