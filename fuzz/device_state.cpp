// Device-state files: any text applied to a source with a small property tree and binning, with
// and without the video settings.

#include "imagesource/device_state.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "property_fakes.h"

#include <string>

int caliqo_fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
    caliqo_fuzz::quiet_logger();

    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool with_format : {true, false}) {
        test_fakes::FakeSource source;
        source.build_tree = true;
        source.binning_available = true;
        zor_imagesource::load_device_state(text, &source, with_format);
    }
    test_fakes::FakeSource source;
    source.binning_available = true;
    zor_imagesource::load_device_videoformat(text, &source);
    return 0;
}
