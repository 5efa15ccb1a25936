// Prints a hash of what every kernel and every transform path writes for fixed pseudo-random
// inputs. Run it before and after a change that must not alter any result (a refactoring, a
// move, a new compiler flag) and compare the two outputs:
//
//   build/tests/kernel_output_hashes > before.txt     (and later after.txt)
//   diff before.txt after.txt
//
// With --detail every single run gets a line of its own; without it, one line per module and
// kernel slot and one per transform-path processor level, each combining the hashes of all
// runs of its group. Kernel libraries the processor cannot run are left out (and say so).

#include "img/cpu_features.h"
#include "img/dll_export.h"
#include "img/fourcc.h"
#include "img/img_helper.h"
#include "img/img_type.h"
#include "img_pipe/modules.h"
#include "img_pipe/transform_pipe.h"
#include "img_pipe/transform_state.h"

#include "auto_alg/empia_fix.h"
#include "auto_alg/image_sampling.h"
#include "img_filter/demosaic_edge/by_edge.h"
#include "img_filter/demosaic_mtx/by_matrix.h"
#include "img_filter/pixelfix/k7m2_pixelfix.h"
#include "img_filter/pwl/transform_pwl.h"
#include "img_filter/tonemap/tonemapping.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace dx = img::dll_export;
using img::fourcc;

// The 64-bit FNV-1a offset basis. Every hash, every group and the final "all" line start from it,
// so a group that no run ever reached would print exactly this value.
constexpr std::uint64_t fnv_offset = 1469598103934665603ull;

// Standard FNV-1a: each byte is XORed in, then the state is multiplied by the 64-bit FNV prime.
// Passing an earlier result as h continues that hash, so fnv1a(B, nB, fnv1a(A, nA)) equals the
// hash of A's bytes followed by B's. The callers below use this to chain values.
std::uint64_t fnv1a(const void* data, std::size_t n, std::uint64_t h = fnv_offset) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

// Set by --detail in main before any hashing starts; while it is true, record prints one line per
// run as well as updating its group.
bool detail_lines = false;

// Hashes grouped by a name; the group hash combines its runs in the order they ran.
std::map<std::string, std::uint64_t> groups;
// The groups in the order they were first recorded. The map alone would iterate alphabetically;
// main prints and combines the groups in this order.
std::vector<std::string> group_order;

// A group's hash continues from its previous value over the run's name and then over the 8 bytes
// of the run's hash. Reordering runs, renaming a case or changing any output therefore changes the
// group line. The run hash's bytes go in host byte order, so the lines can only be compared on
// machines of the same byte order.
void record(const std::string& group, const std::string& run, std::uint64_t hash) {
    auto it = groups.find(group);
    if (it == groups.end()) {
        it = groups.emplace(group, fnv_offset).first;
        group_order.push_back(group);
    }
    it->second = fnv1a(&hash, sizeof hash, fnv1a(run.data(), run.size(), it->second));
    if (detail_lines) {
        std::printf("%-28s %-40s %016llx\n", group.c_str(), run.c_str(),
                    static_cast<unsigned long long>(hash));
    }
}

// Spells the fourcc as four characters, taking the least significant byte first. Bytes that are
// not printable are copied unchanged.
std::string fcc_name(fourcc f) {
    const auto v = img::to_uint(f);
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) {
        s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return s;
}

// An image over its own buffer with four spare lines above and below the image (in every plane's
// own pitch), so a slice that may read the lines around it has them. The bytes outside the image
// are hashed too: a kernel that writes beyond its image changes the hash.
struct test_image {
    // Four lines in each plane's own pitch; the tall type below adds this many lines both above
    // and below the image.
    static constexpr int margin_lines = 4;

    std::vector<std::uint8_t> buffer;
    img::img_descriptor desc;

    // Sizes the buffer for a type 2*margin_lines taller than the image, plus 64 spare bytes. For
    // 96x8 that is a 96x16 image's buffer_length + 64. Sources are filled from a linear
    // congruential sequence driven by seed. Destinations get 0xA5 everywhere, so bytes a kernel
    // leaves alone hash the same in every build.
    test_image(fourcc f, int w, int h, std::uint32_t seed, bool random) {
        const auto type = img::make_img_type(f, img::dim{w, h});
        const auto tall = img::make_img_type(f, img::dim{w, h + 2 * margin_lines});
        buffer.resize(tall.buffer_length + 64);
        // Different seeds start the sequence at different points, giving each run its own input.
        // Only the top byte of each step is stored.
        std::uint32_t x = seed * 2654435761u + 12345u;
        for (auto& b : buffer) {
            x = x * 1664525u + 1013904223u;
            b = random ? static_cast<std::uint8_t>(x >> 24) : 0xA5;
        }
        if (img::get_plane_count(f) == 1) {
            desc = img::make_img_desc_from_linear_memory(type, buffer.data());
            // Moving plane 0 down by four pitches leaves four writable lines above the image and
            // at least four below it inside the buffer. This is what the
            // lines_above_valid/lines_below_valid case relies on.
            desc.planes[0].data += margin_lines * desc.planes[0].pitch;
        } else {
            // Planar images: no margins, the whole buffer is the image.
            desc = img::make_img_desc_from_linear_memory(type, buffer.data());
        }
    }

    // Hashes the entire buffer, margins and the 64 spare bytes included, not just the image rows.
    std::uint64_t hash() const { return fnv1a(buffer.data(), buffer.size()); }
};

// Sizes every getter is asked about: wide enough for the widest vector kernels, and odd.
struct size_case {
    int w;
    int h;
};
// Each getter is asked about every size; a size it refuses adds no runs and no hash input.
constexpr size_case sizes[] = {{96, 8}, {70, 6}, {53, 7}};

// Descriptor flags a kernel is run with: a whole image, a slice with valid lines around it
// (single-plane images only), an image whose orientation is already handled.
constexpr std::uint32_t flag_cases[] = {
    0,
    img::desc_flags::lines_above_valid | img::desc_flags::lines_below_valid,
    img::desc_flags::orientation_handled,
};

// The order is the fourcc table's order. It fixes the order of the loops below, and with it the
// seeds each run gets and the order runs enter their group hash.
std::vector<fourcc> all_fourccs() {
    std::vector<fourcc> v;
    for (const auto& info : img::detail::fourcc_table) {
        v.push_back(info.fcc);
    }
    return v;
}

// Names a run. For example, dst Y800, src BGR4, 96x8, flags 0 and variant 1 give "Y800<-BGR4 96x8
// f0 v1". The flags print as a decimal number, and anything beyond the 96-byte buffer is cut off.
std::string case_name(fourcc dst, fourcc src, size_case s, std::uint32_t flags, int variant) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s<-%s %dx%d f%u v%d", fcc_name(dst).c_str(),
                  fcc_name(src).c_str(), s.w, s.h, flags, variant);
    return buf;
}

// Only the slice case, flag_cases[1], is limited to single-plane formats, because only those get
// margin lines in test_image. The other flag values go with any format.
bool usable_flags(fourcc f, std::uint32_t flags) {
    return flags != flag_cases[1] || img::get_plane_count(f) == 1;
}

// Runs `run(dst, src)` for every pair a two-type getter accepts.
template <class Getter, class Run>
void for_pairs(const std::string& group, Getter getter, int variants, Run run) {
    // A module without this slot adds nothing, so no group line appears for it.
    if (getter == nullptr) {
        return;
    }
    const auto fccs = all_fourccs();
    // A single seed counter runs through all pairs, sizes, flags and variants of the group. If a
    // getter starts accepting one more pair, the inputs of every later run in the group shift.
    std::uint32_t seed = 1;
    for (auto src_fcc : fccs) {
        for (auto dst_fcc : fccs) {
            for (auto s : sizes) {
                const auto st = img::make_img_type(src_fcc, img::dim{s.w, s.h});
                const auto dt = img::make_img_type(dst_fcc, img::dim{s.w, s.h});
                // The getter is asked destination type first, then source type, as the kernel is
                // called.
                auto kernel = getter(dt, st);
                if (kernel == nullptr) {
                    continue;
                }
                for (auto flags : flag_cases) {
                    // Both images must allow the flag case, so a slice is run only between two
                    // single-plane formats.
                    if (!usable_flags(src_fcc, flags) || !usable_flags(dst_fcc, flags)) {
                        continue;
                    }
                    for (int v = 0; v < variants; ++v) {
                        test_image src(src_fcc, s.w, s.h, ++seed, true);
                        test_image dst(dst_fcc, s.w, s.h, 0, false);
                        src.desc.flags = flags;
                        dst.desc.flags = flags;
                        // The destination's whole buffer is hashed after the run, so writes into
                        // its margins or spare bytes count too.
                        run(kernel, dst.desc, src.desc, v);
                        record(group, case_name(dst_fcc, src_fcc, s, flags, v), dst.hash());
                    }
                }
            }
        }
    }
}

// Runs `run(image)` in place for every type a one-type getter accepts.
template <class Getter, class Run>
void for_types(const std::string& group, Getter getter, int variants, Run run) {
    if (getter == nullptr) {
        return;
    }
    // Starts apart from the pair runs' seeds so one-type runs do not reuse their inputs.
    std::uint32_t seed = 1000;
    for (auto f : all_fourccs()) {
        for (auto s : sizes) {
            const auto t = img::make_img_type(f, img::dim{s.w, s.h});
            auto kernel = getter(t);
            if (kernel == nullptr) {
                continue;
            }
            for (auto flags : flag_cases) {
                if (!usable_flags(f, flags)) {
                    continue;
                }
                for (int v = 0; v < variants; ++v) {
                    // The kernel works in place: this random image is both its input and its
                    // output, and its buffer is what gets hashed.
                    test_image image(f, s.w, s.h, ++seed, true);
                    image.desc.flags = flags;
                    run(kernel, image.desc, v);
                    record(group, case_name(f, f, s, flags, v), image.hash());
                }
            }
        }
    }
}

// Variant 0 leaves every option at its default. Variant 1 sets a colour matrix and every colour
// adjustment, so both code paths are covered.
img_filter::transform::by_matrix::by_alg_options matrix_options(int v) {
    img_filter::transform::by_matrix::by_alg_options o;
    if (v == 1) {
        const float m[9] = {1.2f, -0.1f, -0.1f, -0.2f, 1.3f, -0.1f, 0.05f, -0.3f, 1.25f};
        std::memcpy(o.color_matrix, m, sizeof m);
        o.use_color_matrix = true;
        o.contrast = 0.3f;
        o.brightness = 0.1f;
        o.saturation = 1.4f;
        o.hue = 0.2f;
        o.gain[0] = 1.3f;
        o.gain[1] = 0.9f;
        o.gain[2] = 1.7f;
    }
    return o;
}

// Both arrays are nine int16 values, so sizeof identity copies either one. The matrix is copied in
// both variants but only switched on, together with green smoothing, in variant 1.
img_filter::transform::by_edge::options edge_options(int v) {
    img_filter::transform::by_edge::options o{};
    const std::int16_t identity[9] = {64, 0, 0, 0, 64, 0, 0, 0, 64};
    const std::int16_t mixed[9] = {80, -10, -6, -12, 84, -8, 4, -20, 80};
    std::memcpy(o.color_matrix, v == 0 ? identity : mixed, sizeof identity);
    o.use_color_matrix = v == 1;
    o.use_green_smoothing = v == 1;
    return o;
}

// Two sets of gains, one mild and one strong, always applied; the strong set has r, gb above 2 and
// b below 1.
img::whitebalance_params wb_params(int v) {
    img::whitebalance_params wb;
    wb.apply = true;
    wb.r = v == 0 ? 1.3f : 2.6f;
    wb.gr = v == 0 ? 0.9f : 1.0f;
    wb.b = v == 0 ? 1.7f : 0.4f;
    wb.gb = v == 0 ? 1.1f : 3.9f;
    return wb;
}

// Runs every kernel slot of one func_list, each into its own group "<name> slot NN". Slot 12,
// which takes a one-type getter and three source images, is driven by hand below.
void hash_module(const std::string& name, const dx::func_list& list) {
    auto group = [&](int slot) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s slot %02d", name.c_str(), slot);
        return std::string(buf);
    };

    for_pairs(group(1), list.get_transform_bayer_to_dst, 2,
              [](auto k, auto& d, auto& s, int v) { k(d, s, matrix_options(v)); });
    for_pairs(group(2), list.get_transform_by8_to_dst, 2,
              [](auto k, auto& d, auto& s, int v) { k(d, s, edge_options(v)); });
    // The pairs are sharpness and denoise levels: none, both, each alone, and a stronger pair.
    for_pairs(group(3), list.get_sharpness_denoise, 5, [](auto k, auto& d, auto& s, int v) {
        static constexpr int levels[5][2] = {{0, 0}, {7, 10}, {14, 25}, {3, 0}, {0, 5}};
        k(d, s, levels[v][0], levels[v][1]);
    });
    // Variant 1 uses a negative intensity and a different brightness, scale and offset. A fresh
    // lookup table is built for each run, so no run depends on an earlier one.
    for_types(group(4), list.get_tonemapping_function, 2, [](auto k, auto& image, int v) {
        img_filter::tonemapping::tonemapping_factors f{};
        f.intensity = v == 0 ? 1.f : -2.5f;
        f.global_brightness = v == 0 ? 0.5f : 0.1f;
        f.adaptation_level = 0.4f;
        f.contrast_power = 0.3f;
        f.scale = v == 0 ? 1.2f : 0.8f;
        f.offset = v == 0 ? -0.1f : 0.05f;
        auto table = std::make_unique<img_filter::tonemapping::detail::pow_lookup_table>();
        std::vector<std::uint8_t> scratch(img_filter::tonemapping::get_scratch_space_size(image) +
                                          64);
        // The kernel is told the exact scratch size, while the vector holds 64 bytes more.
        k(image, f, *table, scratch.data(), img_filter::tonemapping::get_scratch_space_size(image));
    });
    for_types(group(5), list.get_k7m2_apply_func, 1, [](auto k, auto& image, int) {
        // The scratch is n bytes rounded down to 8-byte words plus 8 words. For example, n = 100
        // gives 12 + 8 = 20 words, 160 bytes.
        const auto n = img_filter::k7m2_pixelfix::get_scratch_space_size(image.get_type());
        std::vector<std::uint64_t> scratch(n / 8 + 8);
        k(image, scratch.data(), n);
    });
    for_pairs(group(6), list.get_image_transform_func, 1,
              [](auto k, auto& d, auto& s, int) { k(d, s); });
    for_types(group(7), list.get_apply_2x2_smooth_y8_func, 1,
              [](auto k, auto& image, int) { k(image); });
    for_types(group(8), list.get_apply_wb_func, 2,
              [](auto k, auto& image, int v) { k(image, wb_params(v)); });
    for_types(group(9), list.get_apply_y_params, 2, [](auto k, auto& image, int v) {
        k(image, v == 0 ? 0.1f : -0.3f, v == 0 ? 0.2f : 0.7f);
    });
    for_types(group(10), list.get_apply_uv_params, 2, [](auto k, auto& image, int v) {
        k(image, v == 0 ? 1.5f : 0.5f, v == 0 ? 0.1f : -0.3f);
    });
    // Variants 0 to 4 are passed as the first five values of the polarization visualization
    // enumeration.
    for_pairs(group(11), list.get_transform_vis_func, 5, [](auto k, auto& d, auto& s, int v) {
        k(d, s, static_cast<img::polarization_visualization>(v));
    });
    // Asks the getter about each destination type alone. The kernel then reads a single-channel
    // image and two colour images of matching depth, and writes into dst.
    if (list.get_transform_pol_accu != nullptr) {
        std::uint32_t seed = 5000;
        for (auto dst_fcc : all_fourccs()) {
            for (auto s : sizes) {
                auto k =
                    list.get_transform_pol_accu(img::make_img_type(dst_fcc, img::dim{s.w, s.h}));
                if (k == nullptr) {
                    continue;
                }
                // Destinations of at most 64 bits per pixel get the 8-bit inputs Y800 and BGR4;
                // deeper ones get Y16 and RGB6.
                const bool eight = img::get_bits_per_pixel(dst_fcc) <= 64;
                test_image first(eight ? fourcc::Y800 : fourcc::Y16, s.w, s.h, ++seed, true);
                test_image a(eight ? fourcc::BGR4 : fourcc::RGB6, s.w, s.h, ++seed, true);
                test_image b(eight ? fourcc::BGR4 : fourcc::RGB6, s.w, s.h, ++seed, true);
                test_image dst(dst_fcc, s.w, s.h, 0, false);
                k(dst.desc, first.desc, a.desc, b.desc);
                // The case name shows the single-channel input as the source, with flags and
                // variant 0.
                record(group(12), case_name(dst_fcc, first.desc.type, s, 0, 0), dst.hash());
            }
        }
    }
    for_pairs(group(13), list.get_transform_fccfloat_to_fcc8, 2,
              [](auto k, auto& d, auto& s, int v) {
                  // Variant 0 passes 0 and variant 1 passes 6.5 as the only value of the
                  // piecewise-linear parameters.
                  k(d, s, img::pwl_transform_params{v == 0 ? 0.f : 6.5f});
              });
    // Variant 0 uses default white balance and empty maps. Variant 1 uses the mild gains. Variant
    // 2 uses the strong gains and also fills the maps for a value of 6 first.
    for_pairs(group(14), list.get_image_transform_param_func, 3,
              [](auto k, auto& d, auto& s, int v) {
                  auto maps = std::make_unique<img_filter::pwl12_to_fcc8_wb_map_data>();
                  img_filter::filter_params p;
                  p.wb = v == 0 ? img::whitebalance_params{} : wb_params(v - 1);
                  p.pwl_maps = maps.get();
                  if (v == 2) {
                      img_filter::transform::pwl::update_pwl12_to_fcc8_wb_map_data(
                          *maps, img::pwl_transform_params{6.f}, p.wb);
                  }
                  k(d, s, p);
              });
}

// A null entry point, or one that does not answer to func_list_name, yields an empty func_list{}.
// Otherwise the answer is cast to the list getter and called for the list.
dx::func_list list_of(dx::get_function_address_fn entry) {
    if (entry == nullptr) {
        return {};
    }
    void* fn = entry(dx::func_list_name);
    return fn == nullptr ? dx::func_list{} : reinterpret_cast<dx::get_func_list_fn>(fn)();
}

void hash_modules() {
    // The two modules linked into this tool are hashed first, before any library is loaded.
    hash_module("portable", list_of(&dx::c::get_function_address));
    hash_module("sse41", list_of(&dx::sse4_1::get_function_address));
    const auto features = img_lib::cpu::get_features();
    const std::string folder = CALIQO_BUILD_DIR "/lib/gstreamer-1.0/";
    for (const auto& entry : img_pipe::img_pipe_module_list::dll_list) {
        // A library whose file name contains "avx2" is reported as "avx2-library"; any other is
        // reported as "avx-library".
        const std::string name =
            std::strstr(entry.file_name, "avx2") != nullptr ? "avx2-library" : "avx-library";
        // Every feature bit the library needs must be present, not just some of them.
        if ((features & entry.feature_mask) != entry.feature_mask) {
            std::printf("%s: not run, this processor lacks its instruction set\n", name.c_str());
            continue;
        }
        // Kept open to the end: the library's load-time tables live as long as the process.
        static std::vector<img_pipe::dll_module> open_libraries;
        open_libraries.push_back(img_pipe::dll_module::open(folder, entry.file_name));
        auto entry_point = reinterpret_cast<dx::get_function_address_fn>(
            open_libraries.back().get_func_address(dx::entry_point_symbol));
        // The library failed to open or lacks the entry point; get_func_address returned null
        // either way.
        if (entry_point == nullptr) {
            std::printf("%s: not found in %s\n", name.c_str(), folder.c_str());
            continue;
        }
        hash_module(name, list_of(entry_point));
    }
}

// Parameter sets of the transform paths.
img::img_transform_params path_params(int v) {
    img::img_transform_params p;
    if (v == 0) {
        return p;
    }
    p.whitebalance = wb_params(0);
    p.apply_color_matrix = true;
    p.saturation = 1.3f;
    p.hue = 0.1f;
    p.brightness = 20;
    p.contrast = 15;
    p.sharpness = 7;
    p.denoise = 10;
    p.gamma = 1.4f;
    p.smooth_2x2 = true;
    p.sensor_fix = true;
    p.pixel_fix = true;
    p.hdr_gain_db = 6.f;
    if (v == 1) {
        p.color_matrix_is_float = true;
        const float m[9] = {1.2f, -0.1f, -0.1f, -0.2f, 1.3f, -0.1f, 0.05f, -0.3f, 1.25f};
        std::memcpy(p.color_matrix.f, m, sizeof m);
        p.tonemapping_enable = true;
        p.tonemapping_intensity = 1.f;
        p.tonemapping_global_brightness = 0.5f;
        p.polarization_mode = 1;
    } else if (v == 2) {
        p.prefer_matrix_demosaic = true;
        const std::int16_t m[9] = {80, -10, -6, -12, 84, -8, 4, -20, 80};
        std::memcpy(p.color_matrix.q6, m, sizeof m);
        p.polarization_mode = 2;
    } else {
        p.tonemapping_enable = true;
        p.tonemapping_factors_given = true;
        p.tonemapping_intensity = -1.f;
        p.tonemapping_global_brightness = 0.2f;
        p.tonemapping_scale = 1.1f;
        p.tonemapping_offset = -0.05f;
        p.tonemapping_contrast_power = 0.3f;
        p.tonemapping_adaptation_level = 0.45f;
        p.polarization_mode = 4;
        p.whitebalance = wb_params(1);
    }
    return p;
}

void hash_paths() {
    const auto own = img_lib::cpu::get_features();
    // The pipeline finds the kernel libraries beside the file that holds it, which is this tool
    // here: load them from the plug-in's folder first, as the plug-in would.
    img_pipe::modules::load(own, CALIQO_BUILD_DIR "/lib/gstreamer-1.0/");
    struct level {
        const char* name;
        img::cpu::cpu_features features;
    };
    // The last level passes all of this processor's features, so it also covers anything beyond
    // AVX2.
    const level levels[] = {
        {"portable", img::cpu::cpu_base},
        {"sse41", img::cpu::cpu_base | img::cpu::cpu_sse41},
        {"avx", img::cpu::cpu_base | img::cpu::cpu_sse41 | img::cpu::cpu_avx},
        {"avx2", own},
    };
    const auto& table = img_pipe::impl::transform_path_desc_list();
    for (const auto& lv : levels) {
        // A level needs every one of its feature bits on this processor.
        if ((own & lv.features) != lv.features) {
            std::printf("paths %s: not run, this processor lacks its instruction set\n", lv.name);
            continue;
        }
        const std::string group = std::string("paths ") + lv.name;
        // Restarts for each level, so every level processes the same inputs. Equal group hashes
        // across levels then mean equal outputs.
        std::uint32_t seed = 9000;
        for (const auto& row : table) {
            // The format arrays end at the first fourcc::none; formats after it are never read.
            for (auto src_fcc : row.src_fccs) {
                if (src_fcc == fourcc::none) {
                    break;
                }
                for (auto dst_fcc : row.dst_fccs) {
                    if (dst_fcc == fourcc::none) {
                        break;
                    }
                    for (auto s : {size_case{64, 16}, size_case{38, 10}}) {
                        for (int v = 0; v < 4; ++v) {
                            // Concurrency 3 is tried only with variant 1. That gives five runs per
                            // size: v0, v1, v1 with three threads, v2 and v3.
                            for (int concurrency : {1, 3}) {
                                if (concurrency == 3 && v != 1) {
                                    continue;
                                }
                                test_image src(src_fcc, s.w, s.h, ++seed, true);
                                test_image dst(dst_fcc, s.w, s.h, 0, false);
                                src.desc.flags = 0;
                                dst.desc.flags = 0;
                                // Each run gets its own state from the pipeline's allocator and
                                // frees it through the matching deallocator.
                                std::unique_ptr<img_pipe::transform_state,
                                                void (*)(img_pipe::transform_state*)>
                                    state(img_pipe::allocate_transform_state(),
                                          &img_pipe::deallocate_transform_state);
                                // When setup fails, the run still enters the group as hash 0 under
                                // a name ending in " no scratch". A path that stops being set up
                                // still changes the group line.
                                if (!img_pipe::setup_transform_pipe(*state, dst.desc, src.desc)) {
                                    record(group,
                                           case_name(dst_fcc, src_fcc, s, 0, v) + " no scratch", 0);
                                    continue;
                                }
                                std::uint64_t h = fnv_offset;
                                // Two frames run on the same state and destination, so the second
                                // frame also depends on what the first left in the state. Each
                                // frame adds its output hash and the four tonemapping fields of
                                // params after the call.
                                for (int frame = 0; frame < 2; ++frame) {
                                    auto params = path_params(v);
                                    params.cpu_features = lv.features;
                                    params.concurrency = concurrency;
                                    img_pipe::transform_pipe(*state, dst.desc, src.desc, params);
                                    const auto out = dst.hash();
                                    h = fnv1a(&out, sizeof out, h);
                                    const float written[4] = {params.tonemapping_scale,
                                                              params.tonemapping_offset,
                                                              params.tonemapping_contrast_power,
                                                              params.tonemapping_adaptation_level};
                                    h = fnv1a(written, sizeof written, h);
                                }
                                // The flags position of the name carries the concurrency, for
                                // example "f3".
                                record(group,
                                       case_name(dst_fcc, src_fcc, s,
                                                 static_cast<std::uint32_t>(concurrency), v),
                                       h);
                            }
                        }
                    }
                }
            }
        }
    }
}

// The auto algorithms' sampling of every format they read, and the mono cell gains.
void hash_sampling() {
    std::uint32_t seed = 20000;
    // Allocated once on the heap and reset to a value-initialized struct before each image, so no
    // sample is left over from the previous format.
    auto data = std::make_unique<auto_alg::impl::image_sampling_data>();
    for (auto f : all_fourccs()) {
        for (auto s : {size_case{96, 64}, size_case{53, 31}}) {
            test_image image(f, s.w, s.h, ++seed, true);
            if (auto_alg::impl::can_auto_sample_by_img(f)) {
                *data = auto_alg::impl::image_sampling_data{};
                const bool taken = auto_alg::impl::auto_sample_by_img(image.desc, *data);
                // The points taken, not the struct: its padding is never written.
                std::uint64_t h = fnv1a(&taken, sizeof taken);
                h = fnv1a(&data->is_float, sizeof data->is_float, h);
                // Only the first cnt samples are hashed; a negative count is treated as zero.
                if (data->is_float) {
                    const auto& p = data->points_float;
                    h = fnv1a(&p.cnt, sizeof p.cnt, h);
                    h = fnv1a(p.samples,
                              sizeof p.samples[0] * static_cast<std::size_t>(std::max(p.cnt, 0)),
                              h);
                } else {
                    const auto& p = data->points;
                    h = fnv1a(&p.cnt, sizeof p.cnt, h);
                    h = fnv1a(p.samples,
                              sizeof p.samples[0] * static_cast<std::size_t>(std::max(p.cnt, 0)),
                              h);
                }
                record("auto_alg sampling", case_name(f, f, s, 0, 0), h);
            }
            // Only the two single-channel formats are given to the mono gain calculation.
            if (f == fourcc::Y800 || f == fourcc::Y16) {
                auto scratch = std::make_unique<auto_alg::impl::auto_sample_points>();
                const auto wb = img_filter::empia_fix::calc_empia_wb_values(image.desc, *scratch);
                // The apply flag becomes 1 or 0, so it is hashed as a float alongside the four
                // gains.
                const float values[5] = {wb.apply ? 1.f : 0.f, wb.r, wb.gr, wb.b, wb.gb};
                record("auto_alg mono cell gains", case_name(f, f, s, 0, 0),
                       fnv1a(values, sizeof values));
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Any argument other than --detail is ignored.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--detail") == 0) {
            detail_lines = true;
        }
    }
    // This call order fixes the order of the group lines and of the final combination.
    hash_modules();
    hash_paths();
    hash_sampling();
    std::uint64_t all = fnv_offset;
    for (const auto& g : group_order) {
        std::printf("%-28s %016llx\n", g.c_str(), static_cast<unsigned long long>(groups[g]));
        // The final "all" line chains each group's 8-byte hash in printing order, so any changed
        // group changes it.
        all = fnv1a(&groups[g], sizeof groups[g], all);
    }
    std::printf("%-28s %016llx\n", "all", static_cast<unsigned long long>(all));
    return 0;
}
