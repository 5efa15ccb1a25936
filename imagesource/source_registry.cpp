// The registry of live image sources and stop_all_sources, which stops them on a thread of its own
// within a time limit.

#include "imagesource/source_registry.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <spdlog/spdlog.h>

#include "imagesource/imagesource_base.h"

namespace zor_imagesource {

namespace {

// Guards the set; held by stop_all_sources while it stops them, so that no listed source is
// destroyed under it.
std::mutex& registry_mutex() {
    static auto* mutex = new std::mutex; // never destroyed: used while the process ends
    return *mutex;
}

std::set<imagesource_base*>& registry() {
    static auto* sources = new std::set<imagesource_base*>;
    return *sources;
}

// What the waiting thread and the stopping thread share; the stopping thread may outlive the
// wait, so both own it.
struct StopRun {
    std::mutex mutex; // guards done
    std::condition_variable finished;
    bool done = false;
};

} // namespace

void register_source(imagesource_base* source) {
    std::lock_guard lock(registry_mutex());
    registry().insert(source);
}

void unregister_source(imagesource_base* source) {
    std::lock_guard lock(registry_mutex());
    registry().erase(source);
}

bool stop_all_sources(std::chrono::milliseconds limit) {
    auto run = std::make_shared<StopRun>();
    std::thread([run] {
        {
            std::lock_guard lock(registry_mutex());
            for (imagesource_base* source : registry()) {
                try {
                    if (source->live_video_running()) {
                        source->stop();
                    }
                } catch (const std::exception& e) {
                    spdlog::error("stop_all_sources: a source failed to stop: {}", e.what());
                }
            }
        }
        std::lock_guard lock(run->mutex);
        run->done = true;
        run->finished.notify_all();
    }).detach();
    std::unique_lock lock(run->mutex);
    return run->finished.wait_for(lock, limit, [&] { return run->done; });
}

} // namespace zor_imagesource
