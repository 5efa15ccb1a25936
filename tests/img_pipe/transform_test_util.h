#pragma once

// Image fixtures and helpers of the transform pipeline tests.

#include "test_image.h"

#include "img/img_helper.h"
#include "img_pipe/transform_paths.h"
#include "img_pipe/transform_pipe.h"
#include "img_pipe/transform_state.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace transform_test {

using test_image = test_images::linear_image;
using test_images::fill_random;
using test_images::fill_random16;

struct state_deleter {
    void operator()(img_pipe::transform_state* s) const { img_pipe::deallocate_transform_state(s); }
};
using state_ptr = std::unique_ptr<img_pipe::transform_state, state_deleter>;

inline state_ptr make_state() {
    return state_ptr(img_pipe::allocate_transform_state());
}

// A state prepared for calling stages by hand (features of this processor, no slicing).
inline state_ptr make_manual_state() {
    auto s = make_state();
    img::img_transform_params p;
    p.concurrency = 1;
    img::img_descriptor none;
    (void)s->transform_enter(none, none, p);
    return s;
}

inline img::img_transform_params neutral_params(int concurrency = 1) {
    img::img_transform_params p;
    p.concurrency = concurrency;
    return p;
}

// Runs one frame and reports the scratch bytes the path took (before the frame ends).
inline std::size_t run_frame(img_pipe::transform_state& state, const img::img_descriptor& dst,
                             const img::img_descriptor& src, img::img_transform_params& params) {
    std::size_t used = 0;
    if (auto path = state.transform_enter(dst, src, params)) {
        path(state, dst, src, params);
        used = state.scratch_used;
    } else {
        img_pipe::impl::copy_without_path(dst, src);
    }
    state.transform_exit();
    return used;
}

} // namespace transform_test
