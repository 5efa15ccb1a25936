#pragma once

// The one function a fuzz target defines. The fuzzer build calls it with every input libFuzzer
// makes; the test build calls it with each file of the target's seed corpus and findings.
// It returns 0 and must neither crash, hang, leak nor throw, whatever the bytes.

#include <cstddef>
#include <cstdint>

namespace caliqo_fuzz {

int test_one_input(const std::uint8_t* data, std::size_t size);

} // namespace caliqo_fuzz
