#pragma once

// Named timing scope of the auto algorithms on the calling thread's profiler (when one is
// registered for the thread; otherwise a scope costs one thread-local read).

#include "img/scope_profiler.h"

namespace auto_alg::impl {

using profiler_scope = scope_profiler::scope;

} // namespace auto_alg::impl
