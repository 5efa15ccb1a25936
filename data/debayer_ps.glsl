// Images of every pixel format, multiplied by the vertex colour (glyph pages are white with the
// coverage in alpha, so text takes the drawing colour).
//
// _pixelformat selects the texel layout:
//   1 RGB24, 2 RGB32, 3 RGB64     blue, green, red (, alpha) in each texel
//   4 MONO8, 9 MONO16             one grey channel
//   5-8, 10-13                    8- and 16-bit Bayer mosaics, first red sample at _firstRed
//   14 YUV422                     one RGBA texel holds Y0 U Y1 V of two pixels
//   15, 18-21                     12-bit packed mono / Bayer, two pixels in three bytes:
//                                 high bits of pixel 0, of pixel 1, then both low nibbles
//   16, 22-25                     12-bit packed mono / Bayer, least significant bits first:
//                                 byte 0 = p0 bits 0-7, byte 1 = p0 bits 8-11 | p1 bits 0-3 << 4,
//                                 byte 2 = p1 bits 4-11
// Mosaics and packed formats are addressed pixel by pixel (_width x _height pixels). With
// _filterMode 1 the result is interpolated between pixel centres (smooth), with 0 each
// fragment shows its nearest pixel (pixel-exact). Mosaics are demosaiced bilinearly.
//
// Software renderers (Mesa's llvmpipe) run the body of every branch for every fragment, masked,
// whatever the condition, and a return spares the code after it nothing: every fragment, of
// whatever format, pays for all of this program. So the addressed formats share one window of
// samples read without branches, and the code is kept short rather than split by format.
in vec2 v_TexCoord;
in vec4 v_Color;

uniform sampler2D _texture;
uniform int _pixelformat;
uniform vec2 _firstRed;
uniform float _width;
uniform float _height;
uniform float _filterMode;

out vec4 fragColor;

bool isBayer()
{
    return (_pixelformat >= 5 && _pixelformat <= 8) || (_pixelformat >= 10 && _pixelformat <= 13) ||
           (_pixelformat >= 18 && _pixelformat <= 25);
}

bool isPackedMipi()
{
    return _pixelformat == 15 || (_pixelformat >= 18 && _pixelformat <= 21);
}

bool isPackedLsb()
{
    return _pixelformat == 16 || (_pixelformat >= 22 && _pixelformat <= 25);
}

// Mirrors a coordinate into 0 .. size - 1 (keeping the mosaic's phase at the borders).
int mirror(int v, int size)
{
    if (v < 0)
        v = -v;
    if (v >= size)
        v = 2 * size - 2 - v;
    return clamp(v, 0, size - 1);
}

// Raw samples of the 4 x 4 pixels around the fragment, 0 to 1: columns and rows -1 to 2 from
// the pixel at the window's index (1, 1), mirrored at the image's borders. Every demosaic of the
// four pixels nearest the fragment reads from it, so each sample is fetched once.
//
// Every layout reads two texels a sample (a one-texel sample reads its texel twice) and picks by
// arithmetic. A 12-bit sample is a byte a and a nibble of byte b. High bits first: a holds bits
// 4-11 (pixel 0: byte 0, pixel 1: byte 1), b is byte 2, whose low nibble is pixel 0's bits 0-3
// and whose high nibble is pixel 1's. Low bits first: pixel 0's a is byte 0 (bits 0-7), its
// nibble the low one of byte 1 (bits 8-11); pixel 1's a is byte 2 (bits 4-11), its nibble the
// high one of byte 1 (bits 0-3).
float window[16];

void fillWindow(ivec2 p)
{
    bool twelve = isPackedMipi() || isPackedLsb();
    bool lowFirst = isPackedLsb();
    int w = int(_width);
    ivec4 x = ivec4(mirror(p.x - 1, w), mirror(p.x, w), mirror(p.x + 1, w), mirror(p.x + 2, w));
    ivec4 odd = x & 1;
    ivec4 base = (x / 2) * 3;
    ivec4 xa = !twelve ? x : (lowFirst ? base + 2 * odd : base + odd);
    ivec4 xb = !twelve ? x : (lowFirst ? base + 1 : base + 2);
    ivec4 shift = 4 * odd;
    // Weights of byte a and of the nibble: low bits first, pixel 0 has the low byte in a.
    vec4 lowA = lowFirst ? vec4(equal(odd, ivec4(0))) : vec4(0.0);
    vec4 weightA = mix(vec4(16.0), vec4(1.0), lowA);
    vec4 weightNibble = mix(vec4(1.0), vec4(256.0), lowA);
    for (int j = 0; j < 4; ++j) {
        int y = mirror(p.y + j - 1, int(_height));
        vec4 ta = vec4(texelFetch(_texture, ivec2(xa.x, y), 0).r,
                       texelFetch(_texture, ivec2(xa.y, y), 0).r,
                       texelFetch(_texture, ivec2(xa.z, y), 0).r,
                       texelFetch(_texture, ivec2(xa.w, y), 0).r);
        vec4 tb = vec4(texelFetch(_texture, ivec2(xb.x, y), 0).r,
                       texelFetch(_texture, ivec2(xb.y, y), 0).r,
                       texelFetch(_texture, ivec2(xb.z, y), 0).r,
                       texelFetch(_texture, ivec2(xb.w, y), 0).r);
        vec4 nibble = vec4((ivec4(floor(tb * 255.0 + 0.5)) >> shift) & 15);
        vec4 twelveBit = (floor(ta * 255.0 + 0.5) * weightA + nibble * weightNibble) / 4095.0;
        vec4 row = twelve ? twelveBit : ta;
        window[j * 4 + 0] = row.x;
        window[j * 4 + 1] = row.y;
        window[j * 4 + 2] = row.z;
        window[j * 4 + 3] = row.w;
    }
}

float at(int i, int j)
{
    return window[j * 4 + i];
}

// Bilinear demosaic of the pixel at window index (i, j), whose image position is p.
vec3 demosaic(int i, int j, ivec2 p)
{
    ivec2 phase = (p + ivec2(_firstRed)) & 1;
    float c = at(i, j);
    float horizontal = (at(i - 1, j) + at(i + 1, j)) * 0.5;
    float vertical = (at(i, j - 1) + at(i, j + 1)) * 0.5;
    float cross = (horizontal + vertical) * 0.5;
    float diagonal = (at(i - 1, j - 1) + at(i + 1, j - 1) + at(i - 1, j + 1) + at(i + 1, j + 1)) * 0.25;
    if (phase.x == 0 && phase.y == 0) // red sample
        return vec3(c, cross, diagonal);
    if (phase.x == 1 && phase.y == 1) // blue sample
        return vec3(diagonal, cross, c);
    if (phase.y == 0) // green on a red row
        return vec3(horizontal, c, vertical);
    return vec3(vertical, c, horizontal); // green on a blue row
}

// One YUV422 pixel as red, green, blue (0 to 1), with the application's conversion.
vec3 yuvAt(ivec2 p)
{
    int w = int(_width);
    int h = int(_height);
    p = ivec2(clamp(p.x, 0, w - 1), clamp(p.y, 0, h - 1));
    vec4 t = texelFetch(_texture, ivec2(p.x / 2, p.y), 0) * 255.0;
    float y = (p.x & 1) == 0 ? t.r : t.b;
    float u = t.g - 128.0;
    float v = t.a - 128.0;
    vec3 rgb = vec3(v * 1.370705 + y, (y - 0.698001 * v) - 0.337633 * u, u * 1.732446 + y);
    return clamp(floor(rgb), 0.0, 255.0) / 255.0;
}

// Pixel-exact (the pixel under the fragment) or interpolated between the four nearest pixel
// centres.
vec3 addressed()
{
    vec2 position = v_TexCoord * vec2(_width, _height);
    bool between = _filterMode >= 0.5;
    vec2 q = between ? position - 0.5 : position;
    ivec2 p = ivec2(floor(q));
    vec2 f = between ? q - floor(q) : vec2(0.0);
    if (_pixelformat == 14)
        return mix(mix(yuvAt(p), yuvAt(p + ivec2(1, 0)), f.x),
                   mix(yuvAt(p + ivec2(0, 1)), yuvAt(p + ivec2(1, 1)), f.x), f.y);
    fillWindow(p);
    if (!isBayer())
        return vec3(mix(mix(at(1, 1), at(2, 1), f.x), mix(at(1, 2), at(2, 2), f.x), f.y));
    return mix(mix(demosaic(1, 1, p), demosaic(2, 1, p + ivec2(1, 0)), f.x),
               mix(demosaic(1, 2, p + ivec2(0, 1)), demosaic(2, 2, p + ivec2(1, 1)), f.x), f.y);
}

void main()
{
    // Colour and mono images are sampled by the texture unit.
    if (_pixelformat >= 1 && _pixelformat <= 3) {
        fragColor = texture(_texture, v_TexCoord).bgra * v_Color; // RGB24 reads alpha 1
        return;
    }
    if (_pixelformat == 4 || _pixelformat == 9) {
        fragColor = vec4(vec3(texture(_texture, v_TexCoord).r), 1.0) * v_Color;
        return;
    }
    fragColor = vec4(addressed(), 1.0) * v_Color;
}
