// Replays a fuzz target's seed corpus and every input it ever failed on, one test per file, so
// the normal test command (and its sanitizer build) keeps them passing.

#include "fuzz/fuzz_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> inputs() {
    std::vector<fs::path> files;
    const fs::path root = fs::path(CALIQO_SOURCE_DIR) / "fuzz";
    for (const char* kind : {"corpus", "crashes"}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(root / kind / CALIQO_FUZZ_TARGET, ec)) {
            if (entry.is_regular_file() && entry.path().filename() != ".gitkeep") {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzInput : public ::testing::TestWithParam<fs::path> {};

} // namespace

TEST_P(FuzzInput, RunsCleanly) {
    std::ifstream in(GetParam(), std::ios::binary);
    ASSERT_TRUE(in) << GetParam();
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    EXPECT_EQ(caliqo_fuzz::test_one_input(bytes.data(), bytes.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Replay, FuzzInput, ::testing::ValuesIn(inputs()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                             // The folder and the file name, letters and digits only.
                             std::string name =
                                 info.param.parent_path().parent_path().filename().string() + "_" +
                                 info.param.filename().string();
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return name + "_" + std::to_string(info.index);
                         });

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzInput);
