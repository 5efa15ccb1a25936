/*
 * Builds owned test images for the format-conversion tests. Each plane gets its own zero-filled
 * vector sized exactly pitch times line count, so any access past a plane leaves its heap block.
 * The fourcc's plane layout sets each pitch with no padding; planes the format lacks stay empty
 * with pitch 0. type() and desc() expose views over these vectors, get and set move samples
 * through memcpy at any byte offset, and fill_random and operator== work on the raw bytes of every
 * plane.
 */
#pragma once

// Owned images for the format-conversion tests: one exact-size buffer per plane (so the address
// sanitizer sees every overrun) and descriptors over them.

#include "img/img_type.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace fmt_test {

class image {
public:
    image(img::fourcc type, int cx, int cy) : type_(type), cx_(cx), cy_(cy) {
        const auto layout = img::get_plane_layout(type);
        for (int i = 0; i < img::get_plane_count(type); ++i) {
            pitch_[i] = static_cast<int>(img::calc_plane_line_bytes(layout[i], cx));
            data_[i].assign(static_cast<size_t>(pitch_[i]) *
                                static_cast<size_t>(img::calc_plane_lines(layout[i], cy)),
                            0);
        }
    }

    img::img_type type() const {
        // The buffer length here counts plane 0 only, while desc() sums the sizes of all planes.
        return img::img_type{type_, {cx_, cy_}, static_cast<uint32_t>(data_[0].size())};
    }

    img::img_descriptor desc(uint32_t flags = 0) const {
        img::img_descriptor d{};
        d.type = type_;
        d.dim = {cx_, cy_};
        size_t total = 0;
        for (const auto& p : data_) {
            total += p.size();
        }
        d.buffer_length = static_cast<uint32_t>(total);
        d.flags = flags;
        for (int i = 0; i < 4; ++i) {
            if (!data_[i].empty()) {
                // The descriptor holds a mutable pointer, so even a const image hands out writable
                // plane memory; empty planes keep their zeroed entry.
                d.planes[i] = {const_cast<uint8_t*>(data_[i].data()), pitch_[i]};
            }
        }
        return d;
    }

    uint8_t* line(int y, int plane = 0) {
        return data_[plane].data() + static_cast<size_t>(y) * pitch_[plane];
    }
    const uint8_t* line(int y, int plane = 0) const {
        return data_[plane].data() + static_cast<size_t>(y) * pitch_[plane];
    }

    template <typename T>
    T get(int x, int y, int plane = 0) const {
        // Copying through memcpy allows any x, including offsets not aligned for T, without
        // aliasing issues.
        T v;
        std::memcpy(&v, line(y, plane) + static_cast<size_t>(x) * sizeof(T), sizeof(T));
        return v;
    }
    template <typename T>
    void set(int x, int y, T v, int plane = 0) {
        std::memcpy(line(y, plane) + static_cast<size_t>(x) * sizeof(T), &v, sizeof(T));
    }

    std::vector<uint8_t>& bytes(int plane = 0) { return data_[plane]; }
    const std::vector<uint8_t>& bytes(int plane = 0) const { return data_[plane]; }
    int pitch(int plane = 0) const { return pitch_[plane]; }
    int width() const { return cx_; }
    int height() const { return cy_; }

    void fill_random(uint32_t seed) {
        std::mt19937 rng(seed);
        for (auto& p : data_) {
            for (auto& b : p) {
                b = static_cast<uint8_t>(rng());
            }
        }
    }

    // Only plane bytes are compared, not the type or size, so two images whose plane vectors hold
    // the same bytes compare equal whatever their declared shapes.
    bool operator==(const image& o) const {
        for (int i = 0; i < 4; ++i) {
            if (data_[i] != o.data_[i]) {
                return false;
            }
        }
        return true;
    }

private:
    img::fourcc type_;
    int cx_;
    int cy_;
    int pitch_[4] = {};
    std::vector<uint8_t> data_[4];
};

} // namespace fmt_test
