// Per-line portable rules of the packed YUV formats, shared by the portable and the vector
// code. No include guard: included inside a namespace block by each file, so every instruction
// set gets its own copy. Needs <cstdint>.

// "YU8p" <- "Y411" for the groups of 4 pixels in [x_begin, width); width is a multiple of 4.
inline void y411_to_yuv8p_line(uint8_t* y, uint8_t* u, uint8_t* v, const uint8_t* s, int x_begin,
                               int width) noexcept {
    for (int x = x_begin; x < width; x += 4) {
        const uint8_t* g = s + (x / 4) * 6;
        y[x] = g[1];
        y[x + 1] = g[2];
        y[x + 2] = g[4];
        y[x + 3] = g[5];
        u[x] = u[x + 1] = u[x + 2] = u[x + 3] = g[0];
        v[x] = v[x + 1] = v[x + 2] = v[x + 3] = g[3];
    }
}

// "Y411" <- "YU8p": chroma is the truncated mean of the group's four samples.
inline void yuv8p_to_y411_line(uint8_t* d, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                               int x_begin, int width) noexcept {
    for (int x = x_begin; x < width; x += 4) {
        uint8_t* g = d + (x / 4) * 6;
        g[0] = static_cast<uint8_t>((u[x] + u[x + 1] + u[x + 2] + u[x + 3]) >> 2);
        g[1] = y[x];
        g[2] = y[x + 1];
        g[3] = static_cast<uint8_t>((v[x] + v[x + 1] + v[x + 2] + v[x + 3]) >> 2);
        g[4] = y[x + 2];
        g[5] = y[x + 3];
    }
}

// "YU8p" <- "YUY2" for the pairs in [x_begin, width); width is even.
inline void yuy2_to_yuv8p_line(uint8_t* y, uint8_t* u, uint8_t* v, const uint8_t* s, int x_begin,
                               int width) noexcept {
    for (int x = x_begin; x < width; x += 2) {
        const uint8_t* g = s + x * 2;
        y[x] = g[0];
        y[x + 1] = g[2];
        u[x] = u[x + 1] = g[1];
        v[x] = v[x + 1] = g[3];
    }
}

// "YUY2" <- "YU8p": chroma is the truncated mean of the pair.
inline void yuv8p_to_yuy2_line(uint8_t* d, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                               int x_begin, int width) noexcept {
    for (int x = x_begin; x < width; x += 2) {
        uint8_t* g = d + x * 2;
        g[0] = y[x];
        g[1] = static_cast<uint8_t>((u[x] + u[x + 1]) >> 1);
        g[2] = y[x + 1];
        g[3] = static_cast<uint8_t>((v[x] + v[x + 1]) >> 1);
    }
}
