#pragma once

// Named timing scope of the auto algorithms. The scopes are meant for the calling thread's
// profiler; this build records none, so a scope costs nothing.

#include <string_view>

namespace auto_alg::impl {

class profiler_scope {
public:
    explicit profiler_scope(std::string_view /*name*/) noexcept {}
    profiler_scope(const profiler_scope&) = delete;
    profiler_scope& operator=(const profiler_scope&) = delete;
};

} // namespace auto_alg::impl
