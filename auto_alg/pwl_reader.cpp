#include "auto_alg/pwl_reader.h"

namespace auto_alg::impl::pwl {

// The decompanding table lives with the PWL kernels; until they are part of the build the auto
// algorithms do not sample PWL sources.
bool readers_available() noexcept
{
    return false;
}

float read_pwl1(const uint8_t*, int) noexcept
{
    return 0.f;
}

float read_pwl2(const uint8_t*, int) noexcept
{
    return 0.f;
}

float read_pwl3(const uint8_t*, int) noexcept
{
    return 0.f;
}

} // namespace auto_alg::impl::pwl
