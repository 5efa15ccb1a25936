/*
 * Owns a zero-filled pixel buffer plus an img_descriptor whose first plane points into that
 * buffer, so tests can write samples line by line and pass desc() to the code under test. A copied
 * test_image keeps the descriptor of the object it was copied from, so desc() must be taken from
 * the object that was written.
 */
#pragma once

// Small owned images for the auto-algorithm tests.

#include "img/img_type.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace auto_alg_test {

class test_image {
public:
    test_image(img::fourcc fcc, int w, int h, int pitch = 0) {
        const int64_t line = img::calc_line_bytes(fcc, w);
        // A pitch of zero or less means the tight line length from calc_line_bytes; a larger pitch
        // leaves zeroed padding after each line.
        pitch_ = pitch > 0 ? pitch : int(line);
        data_.assign(size_t(pitch_) * size_t(h), 0);
        desc_.type = fcc;
        desc_.dim = {w, h};
        desc_.buffer_length = uint32_t(data_.size());
        desc_.planes[0] = {data_.data(), pitch_};
    }

    const img::img_descriptor& desc() const { return desc_; }
    uint8_t* line(int y) { return data_.data() + size_t(y) * size_t(pitch_); }

    void set8(int x, int y, uint8_t v) { line(y)[x] = v; }
    void set16(int x, int y, uint16_t v) {
        uint8_t* p = line(y) + 2 * x;
        p[0] = uint8_t(v & 0xFF);
        p[1] = uint8_t(v >> 8);
    }
    void setf(int x, int y, float v) { std::memcpy(line(y) + 4 * x, &v, 4); }
    void fill(uint8_t v) { std::memset(data_.data(), v, data_.size()); }

private:
    std::vector<uint8_t> data_;
    int pitch_ = 0;
    img::img_descriptor desc_;
};

} // namespace auto_alg_test
