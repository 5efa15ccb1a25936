#pragma once

// An auto pass state owned the way the element owns one: allocated by the library, released
// through it.

#include <memory>

#include "auto_alg/auto_alg_pass_itf.h"
#include "auto_alg/auto_pass_state.h"

namespace auto_alg_test {

struct state_deleter {
    void operator()(auto_alg::detail::auto_pass_state* s) const {
        auto_alg::deallocate_auto_pass_state(s);
    }
};
using state_ptr = std::unique_ptr<auto_alg::detail::auto_pass_state, state_deleter>;

// A state with the default timing: at least 2 frames between passes, due after 5 frames or 100 ms.
inline state_ptr make_state(const auto_alg::timing_params& timing = {}) {
    return state_ptr(auto_alg::allocate_auto_pass_state(timing));
}

} // namespace auto_alg_test
