// Run-length compressed Bayer frames: listed tokens, escapes and malformed tokens, short streams,
// both line arrangements and the line decoder.

#include "img_filter/rle/rle_compressed.h"

#include "test_image.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using img::fourcc;
using namespace img_filter::rle_compressed;
using image = test_images::owned_image;

// Packs nibbles into bytes (nibble n is the low half of byte n / 2 for even n). An odd count
// leaves the last high half 0.
std::vector<uint8_t> pack(const std::vector<int>& nibbles) {
    std::vector<uint8_t> bytes((nibbles.size() + 1) / 2, 0);
    for (size_t n = 0; n < nibbles.size(); ++n) {
        bytes[n / 2] |= static_cast<uint8_t>((nibbles[n] & 15) << ((n & 1) ? 4 : 0));
    }
    return bytes;
}

// Token helpers: the 8-bit value is written low nibble first.
void put8(std::vector<int>& s, int v) {
    s.push_back(v & 15);
    s.push_back((v >> 4) & 15);
}
void single(std::vector<int>& s, int v) {
    put8(s, v);
    s.push_back(0);
}
void run(std::vector<int>& s, int v, const std::vector<int>& deltas) {
    put8(s, v);
    if (deltas.size() <= 15) {
        s.push_back(static_cast<int>(deltas.size()) - 1);
    } else {
        s.push_back(15);
        put8(s, static_cast<int>(deltas.size()) - 1);
    }
    s.insert(s.end(), deltas.begin(), deltas.end());
}

struct decoded {
    bool ok;
    image img;
};

decoded decode(fourcc src_fcc, const std::vector<uint8_t>& stream, int cx, int cy) {
    image dst(fourcc::RGGB, cx, cy);
    std::fill(dst.bytes().begin(), dst.bytes().end(), uint8_t(0xEE));
    // exact-size copy of the stream, so any read past it is caught by the sanitizer build
    std::vector<uint8_t> exact(stream);
    img::img_descriptor src{};
    src.type = src_fcc;
    src.dim = {cx, cy};
    src.buffer_length = static_cast<uint32_t>(exact.size());
    src.planes[0] = {exact.empty() ? nullptr : exact.data(), 0};
    const bool ok = unpack(dst.desc(), src);
    return {ok, dst};
}

TEST(Rle, ListedTokens) {
    { // nibbles 5, 7, 0: one pixel 0x75
        const auto r = decode(fourcc::CY60, pack({5, 7, 0}), 1, 1);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.img.bytes()[0], 117);
    }
    { // nibbles 0, 1, 2, 1, 2, 3: 17, 18, 19
        const auto r = decode(fourcc::CY60, pack({0, 1, 2, 1, 2, 3}), 3, 1);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.img.bytes(), (std::vector<uint8_t>{17, 18, 19}));
    }
    { // V = 0xFF, K = 1, deltas 1 and 2: modulo 256
        const auto r = decode(fourcc::CY60, pack({15, 15, 1, 1, 2}), 2, 1);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.img.bytes(), (std::vector<uint8_t>{0, 1}));
    }
    { // K = 15: N + 1 = 20 pixels
        std::vector<int> s;
        std::vector<int> d(20);
        for (int i = 0; i < 20; ++i) {
            d[i] = i % 16;
        }
        run(s, 100, d);
        const auto r = decode(fourcc::CY60, pack(s), 5, 4);
        EXPECT_TRUE(r.ok);
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(r.img.bytes()[i], 100 + i % 16);
        }
    }
}

TEST(Rle, SequentialEscapeAndMalformedTokens) {
    { // 254/14 at the start: the whole image as plain bytes
        std::vector<int> s;
        put8(s, 254);
        s.push_back(14);
        for (int v : {9, 8, 7, 6}) {
            put8(s, v);
        }
        const auto r = decode(fourcc::CY60, pack(s), 2, 2);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.img.bytes(), (std::vector<uint8_t>{9, 8, 7, 6}));
    }
    { // escape with too few raw values
        std::vector<int> s;
        put8(s, 254);
        s.push_back(14);
        for (int v : {9, 8, 7}) {
            put8(s, v);
        }
        EXPECT_FALSE(decode(fourcc::CY60, pack(s), 2, 2).ok);
    }
    { // 254 with K = 3 is malformed in the sequential arrangement, 254/15 everywhere
        std::vector<int> s;
        run(s, 254, {0, 0, 0, 0});
        EXPECT_FALSE(decode(fourcc::CY60, pack(s), 4, 1).ok);
        EXPECT_TRUE(decode(fourcc::RGGB, pack({14, 15, 1, 0, 0, 14, 15, 1, 0, 0}), 4, 1).ok);
        EXPECT_FALSE(decode(fourcc::CY60, pack({14, 15, 15, 0, 0}), 1, 1).ok);
    }
    { // a run longer than the image
        std::vector<int> s;
        run(s, 10, {1, 2, 3});
        EXPECT_FALSE(decode(fourcc::CY60, pack(s), 2, 1).ok);
    }
    { // 254 with K = 0 is an ordinary single pixel
        std::vector<int> s;
        single(s, 254);
        EXPECT_TRUE(decode(fourcc::CY60, pack(s), 1, 1).ok);
    }
}

TEST(Rle, ShortStreamsNeverReadPastTheirEnd) {
    // every prefix of a valid stream: decoding fails cleanly instead of reading beyond it
    std::vector<int> s;
    run(s, 30, {1, 2, 3, 4});
    single(s, 7);
    std::vector<int> d(18, 5);
    run(s, 40, d);
    const auto full = pack(s);
    ASSERT_TRUE(decode(fourcc::CY60, full, 23, 1).ok);
    for (size_t len = 0; len + 1 < full.size(); ++len) {
        std::vector<uint8_t> prefix(full.begin(), full.begin() + static_cast<long>(len));
        EXPECT_FALSE(decode(fourcc::CY60, prefix, 23, 1).ok) << len;
        EXPECT_FALSE(decode(fourcc::RGGB, prefix, 23, 1).ok) << len;
    }
    EXPECT_FALSE(decode(fourcc::RGGB, {}, 2, 2).ok);
}

TEST(Rle, PerLineArrangement) {
    // width 5: even columns 0, 2, 4 then odd columns 1, 3; two lines
    std::vector<int> s;
    run(s, 10, {0, 1, 2}); // columns 0, 2, 4
    run(s, 20, {0, 1});    // columns 1, 3
    single(s, 50);         // line 1: column 0
    run(s, 60, {1, 2});    // columns 2, 4 (ends exactly on the last even column)
    run(s, 70, {3, 4});
    const auto r = decode(fourcc::RGGB, pack(s), 5, 2);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.img.bytes(), (std::vector<uint8_t>{10, 20, 11, 21, 12, 50, 73, 61, 74, 62}));

    // a run whose last pixel would fall beyond the line
    std::vector<int> bad;
    run(bad, 10, {0, 1, 2, 3});
    EXPECT_FALSE(decode(fourcc::RGGB, pack(bad), 5, 1).ok);
    // the escape is malformed here
    std::vector<int> esc;
    put8(esc, 254);
    esc.push_back(14);
    put8(esc, 1);
    put8(esc, 2);
    EXPECT_FALSE(decode(fourcc::RGGB, pack(esc), 2, 1).ok);
}

TEST(Rle, HeightZeroReadsNothing) {
    img::img_descriptor dst{};
    dst.type = fourcc::RGGB;
    dst.dim = {4, 0};
    img::img_descriptor src{};
    src.type = fourcc::CY60;
    src.buffer_length = 1000; // would be far past a null pointer if it were read
    EXPECT_TRUE(unpack(dst, src));
}

TEST(Rle, LineDecoderAndV1Agree) {
    std::vector<int> s;
    run(s, 10, {0, 1});
    single(s, 99);
    const auto bytes = pack(s);
    uint8_t line[4] = {};
    const int64_t after_even =
        detail::decompress_by8_iine_v2(0, line, 4, bytes.data(), 0, 2 * int64_t(bytes.size()));
    EXPECT_EQ(after_even, 5);
    EXPECT_EQ(detail::decompress_by8_iine_v2(1, line, 4, bytes.data(), after_even,
                                             2 * int64_t(bytes.size())),
              0)
        << "one pixel cannot cover two odd columns";
    image dst(fourcc::RGGB, 3, 1);
    EXPECT_TRUE(detail::decompress_by8_v1(dst.desc(), bytes.data(), bytes.size()));
    EXPECT_EQ(dst.bytes(), (std::vector<uint8_t>{10, 99, 11}));
}

TEST(Rle, OlderArrangement) {
    // width 4: two even pixels, two odd pixels per line; line 1 switches to raw values mid-line
    std::vector<int> s;
    run(s, 10, {0, 1}); // columns 0, 2
    run(s, 20, {0, 1}); // columns 1, 3
    single(s, 30);      // line 1, column 0
    put8(s, 254);
    s.push_back(14); // raw: column 2, then columns 1, 3, then line 2
    for (int v : {31, 32, 33, 40, 41, 42, 43}) {
        put8(s, v);
    }
    image dst(fourcc::RGGB, 4, 3);
    const auto bytes = pack(s);
    EXPECT_TRUE(detail::decompress_by8_v0(dst.desc(), bytes.data(), bytes.size()));
    EXPECT_EQ(dst.bytes(), (std::vector<uint8_t>{10, 20, 11, 21, 30, 32, 31, 33, 40, 42, 41, 43}));
    // one raw value short
    EXPECT_FALSE(detail::decompress_by8_v0(dst.desc(), bytes.data(), bytes.size() - 1));

    // odd width 3: one even pixel, two odd pixels of which the second has no column
    std::vector<int> o;
    single(o, 5);
    run(o, 6, {0, 1});
    image odd(fourcc::RGGB, 3, 1);
    const auto ob = pack(o);
    EXPECT_TRUE(detail::decompress_by8_v0(odd.desc(), ob.data(), ob.size()));
    EXPECT_EQ(odd.get<uint8_t>(0, 0), 5);
    EXPECT_EQ(odd.get<uint8_t>(1, 0), 6);

    // 254 with any other K is malformed, and a run crossing its half line too
    std::vector<int> m;
    run(m, 254, {0, 0});
    const auto mb = pack(m);
    EXPECT_FALSE(detail::decompress_by8_v0(dst.desc(), mb.data(), mb.size()));
    std::vector<int> c;
    run(c, 1, {0, 0, 0});
    const auto cb = pack(c);
    EXPECT_FALSE(detail::decompress_by8_v0(dst.desc(), cb.data(), cb.size()));
}

} // namespace
