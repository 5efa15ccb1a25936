// The plug-in host: fan-out order, overlays, timers, shut-down.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/plugin_manager.h"

namespace {

using zor_imagesource::DeviceID;

// Logs "<name>:<slot>" for every call into a shared log.
class LoggingPlugin : public app::Plugin::PluginBase {
public:
    // The log is held by reference, so the vector must outlive the plug-in; the fixture's member
    // does.
    LoggingPlugin(std::string name_, std::vector<std::string>& log_)
        : PluginBase(nullptr), name(std::move(name_)), log(log_) {}
    void onLoad() override { log.push_back(name + ":load"); }
    void onClose() override { log.push_back(name + ":close"); }
    void updateUi() override { log.push_back(name + ":ui"); }
    void renderOverlay(app::ILiveView* view, DeviceID id, zorgx::Graphics*) override {
        // Narrows the wide name one character at a time, which keeps the ASCII names these tests
        // use intact.
        log.push_back(name + ":overlay " + (view ? "view" : "image") + " " +
                      std::string(id.name.begin(), id.name.end()));
    }
    void transformChanged(const DeviceID&, float zoom, float rotation, bool h, bool v) override {
        // Zoom is logged times ten and truncated, so 1.5 shows as 15; the flips show as 1 or 0.
        log.push_back(name + ":transform " + std::to_string(int(zoom * 10)) + " " +
                      std::to_string(int(rotation)) + " h" + std::to_string(h) + " v" +
                      std::to_string(v));
    }
    void deviceClosed(const DeviceID& id) override {
        log.push_back(name + ":closed " + std::string(id.name.begin(), id.name.end()));
    }
    void deviceImageReady(const DeviceID&,
                          const zor_imagesource::image_descriptor& frame) override {
        log.push_back(name + ":image " + std::to_string(frame.width));
    }

    std::string name;
    std::vector<std::string>& log;
};

class PluginManagerTest : public ::testing::Test {
protected:
    // The plug-in list is process-wide; onClose here empties it after each test so the next one
    // starts without plug-ins.
    void TearDown() override { app::PluginManager::onClose(); }
    std::vector<std::string> log;
};

} // namespace

// With no plug-ins registered every fan-out is an empty loop, including onClose.
TEST_F(PluginManagerTest, WithoutPluginsNothingHappens) {
    EXPECT_NO_THROW(app::PluginManager::onLoad());
    EXPECT_NO_THROW(app::PluginManager::renderOverlay(nullptr, {L"A", L""}, nullptr));
    EXPECT_NO_THROW(app::PluginManager::updateTimer());
    EXPECT_NO_THROW(app::PluginManager::onClose());
}

// Each event goes to both plug-ins in registration order before the next event starts, so the log
// pairs overlay then measure for each call.
TEST_F(PluginManagerTest, EveryEventReachesThePluginsInRegistrationOrder) {
    app::PluginManager::addPlugin(std::make_shared<LoggingPlugin>("overlay", log));
    app::PluginManager::addPlugin(std::make_shared<LoggingPlugin>("measure", log));
    app::PluginManager::onLoad();
    app::PluginManager::updateUi();
    app::PluginManager::renderOverlay(nullptr, {L"Cam", L"1"}, nullptr);
    app::PluginManager::transformChanged({L"Cam", L"1"}, 1.5f, 90.0f, true, false);
    zor_imagesource::image_descriptor frame{};
    frame.width = 64;
    app::PluginManager::deviceImageReady({L"Cam", L"1"}, frame);
    app::PluginManager::deviceClosed({L"Cam", L"1"});
    EXPECT_EQ(log, (std::vector<std::string>{
                       "overlay:load", "measure:load", "overlay:ui", "measure:ui",
                       "overlay:overlay image Cam", "measure:overlay image Cam",
                       "overlay:transform 15 90 h1 v0", "measure:transform 15 90 h1 v0",
                       "overlay:image 64", "measure:image 64", "overlay:closed Cam",
                       "measure:closed Cam"}));

    log.clear();
    // Closing calls each plug-in's onClose in registration order and then drops them all, so the
    // updateUi that follows reaches nobody.
    app::PluginManager::onClose();
    EXPECT_EQ(log, (std::vector<std::string>{"overlay:close", "measure:close"}));
    app::PluginManager::updateUi();
    EXPECT_EQ(log.size(), 2u) << "after onClose nobody is called";
    EXPECT_TRUE(app::PluginManager::plugins().empty());
}

// Failing throws before it logs; the exception leaves updateUi unhandled and "second" is never
// called, so the log stays empty.
TEST_F(PluginManagerTest, AThrowingPluginEndsTheFanOut) {
    struct Failing : LoggingPlugin {
        using LoggingPlugin::LoggingPlugin;
        void updateUi() override { throw std::runtime_error("broken"); }
    };
    app::PluginManager::addPlugin(std::make_shared<Failing>("first", log));
    app::PluginManager::addPlugin(std::make_shared<LoggingPlugin>("second", log));
    EXPECT_THROW(app::PluginManager::updateUi(), std::runtime_error);
    EXPECT_TRUE(log.empty());
}

TEST_F(PluginManagerTest, TimersRunPerPluginWithTheirCounts) {
    auto plugin = std::make_shared<LoggingPlugin>("p", log);
    app::PluginManager::addPlugin(plugin);
    int once = 0;
    int twice = 0;
    int nested = 0;
    // The first two fields are zero in every timeout here; only the third (count) and the action
    // differ between them.
    plugin->addTimeout({0, 0, 1, [&] { return ++once, true; }});
    plugin->addTimeout({0, 0, 3, [&] { return ++twice, true; }});
    plugin->addTimeout({0, 0, -1, [&] {
                            plugin->addTimeout({0, 0, -1, [&] { return ++nested, false; }});
                            return false;
                        }});
    // The time is passed in explicitly, so five passes with now = 0 to 4 run without waiting; the
    // expectations are a count of 1 running zero times, a count of 3 twice, and an entry queued by
    // a running action running once.
    for (std::int64_t now = 0; now < 5; ++now) {
        app::PluginManager::updateTimer(now);
    }
    EXPECT_EQ(once, 0);
    EXPECT_EQ(twice, 2);
    EXPECT_EQ(nested, 1) << "queued by an action, run in the same pass";
}
