#pragma once

// What saving an objects file came to, with the size that kept it from being written.

#include <cstddef>

namespace Measure {

struct ObjectsFileSave {
    enum class result {
        saved,
        too_large, // the text would be larger than the program reads back: nothing written
        failed,    // the text could not be made or written (logged): the file as it was
    };
    result status = result::saved;
    std::size_t bytes = 0; // the size of the text (too_large)

    explicit operator bool() const noexcept { return status == result::saved; }
};

} // namespace Measure
