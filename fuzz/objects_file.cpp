// The measurement objects file (".clqo", also every undo snapshot): any text read into a
// workspace. What reads must write, read again and write the same text, and export a CSV.

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "measure/workspace.h"

#include <cstdlib>
#include <string>

int caliqo_fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
    caliqo_fuzz::quiet_logger();

    const std::string text(reinterpret_cast<const char*>(data), size);
    Measure::Workspace workspace(nullptr);
    if (!workspace.deserializeObjects(text)) {
        if (!workspace.objects.empty()) {
            std::abort(); // a text that cannot be read adds nothing
        }
        return 0;
    }
    const std::string saved = workspace.serializeObjects();
    (void)workspace.csvText();

    Measure::Workspace again(nullptr);
    if (!again.deserializeObjects(saved) || again.serializeObjects() != saved) {
        std::abort();
    }
    return 0;
}
