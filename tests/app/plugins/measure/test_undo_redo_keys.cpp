// The undo and redo keys on their own: which key-down reports step, fed as a live view sends
// them.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/plugins/measure/undo_redo_keys.h"

namespace {

class Keys : public zorgx::IKeys {
public:
    explicit Keys(const std::vector<int>& down) {
        for (const int key : down) {
            held.at(static_cast<std::size_t>(key)) = true;
        }
    }
    bool keyDown(int key) override { return held.at(static_cast<std::size_t>(key)); }
    int keyHit(int) override { return 0; }
    std::array<bool, zorgx::key_code_count> held{};
};

constexpr int C = zorgx::KEY_LEFTCTRL;
constexpr int Z = zorgx::KEY_Z;
constexpr int Y = zorgx::KEY_Y;

} // namespace

TEST(UndoRedoKeys, OnlyAZOrYThatGoesDownWhileControlIsHeldSteps) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> downReports; // the keys each key-down report shows held
        bool active;                               // the selected device has a workspace
        std::string steps;                         // "b" back, "f" forward
    };
    const Case cases[] = {
        {"Control, then Z", {{C}, {C, Z}}, true, "b"},
        {"Z held first, then Control", {{Z}, {Z, C}}, true, ""},
        {"Y held first, then Control", {{Y}, {Y, C}}, true, ""},
        {"Control, then Y", {{C}, {C, Y}}, true, "f"},
        {"no workspace", {{C}, {C, Z}}, false, ""},
    };
    for (const Case& c : cases) {
        std::string steps;
        app::UndoRedoKeys keys([&](bool back) { steps += back ? "b" : "f"; });
        for (const auto& report : c.downReports) {
            Keys state(report);
            keys.keyDown(state, c.active);
        }
        EXPECT_EQ(steps, c.steps) << c.name;
    }
}
