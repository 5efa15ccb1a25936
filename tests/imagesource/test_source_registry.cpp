// The registry of the process's image sources, which an exit() from elsewhere uses to stop every
// stream before the objects the frames go to are destroyed.

#include "imagesource/source_registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "fake_threaded_source.h"
#include "log_capture.h"

namespace {

using namespace std::chrono_literals;
using test_fakes::FakeThreadedSource;

// A fake camera that is in the registry for its lifetime, as the real sources are.
class RegisteredSource : public FakeThreadedSource {
public:
    RegisteredSource() { zor_imagesource::register_source(this); }
    ~RegisteredSource() override { zor_imagesource::unregister_source(this); }
};

// One whose stop fails.
class FailingSource : public RegisteredSource {
public:
    void stop() override { throw std::runtime_error("the driver refused"); }
};

// One whose stop does not return until the test lets it (a delivery stuck on a thread that
// is itself ending the process).
class StuckSource : public RegisteredSource {
public:
    std::promise<void> release;
    void stop() override {
        release.get_future().wait();
        RegisteredSource::stop();
    }
};

std::unique_ptr<RegisteredSource> streaming(std::unique_ptr<RegisteredSource> source) {
    source->open(L"Fake Cam");
    source->start();
    return source;
}

TEST(SourceRegistry, StopsEveryStreamingSourceAndLeavesTheOthers) {
    LogCapture log;
    auto first = streaming(std::make_unique<RegisteredSource>());
    auto failing = streaming(std::make_unique<FailingSource>());
    auto second = streaming(std::make_unique<RegisteredSource>());
    auto idle = std::make_unique<RegisteredSource>();
    idle->open(L"Fake Cam");

    EXPECT_TRUE(zor_imagesource::stop_all_sources(10s));

    // A source that fails to stop does not keep the others streaming.
    for (auto* source : {first.get(), second.get()}) {
        EXPECT_FALSE(source->live_video_running());
        EXPECT_EQ(source->stop_calls.load(), 1);
    }
    EXPECT_EQ(idle->stop_calls.load(), 0);
    EXPECT_TRUE(log.contains("error|stop_all_sources: a source failed to stop: the driver refused"))
        << log.text();
    const int sent = first->frames_sent;
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(first->frames_sent.load(), sent);
}

TEST(SourceRegistry, ADestroyedSourceIsNotStopped) {
    auto source = streaming(std::make_unique<RegisteredSource>());
    source.reset();
    // Under AddressSanitizer a call on the destroyed source is a use after free.
    EXPECT_TRUE(zor_imagesource::stop_all_sources(10s));
}

TEST(SourceRegistry, AStopThatHangsReturnsAtTheLimit) {
    auto source = std::make_unique<StuckSource>();
    source->open(L"Fake Cam");
    source->start();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(zor_imagesource::stop_all_sources(200ms));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    // The stop goes on by itself once the source lets it; the destructor waits for it.
    source->release.set_value();
}

} // namespace
