// libFuzzer's entry point, linked into each fuzzer (libFuzzer brings main).

#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return caliqo_fuzz::test_one_input(data, size);
}
