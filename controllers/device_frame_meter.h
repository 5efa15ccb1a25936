// DeviceFrameMeter, how the frames of one device arrive: the measured frame rate, which drops to
// 0 once frames are overdue, and the watch that reports a running device delivering none.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "helper/text.h"
#include "zorgx/utils.h"

namespace app {

// How the frames of one device arrive.
//
// The meter counts every frame the source delivers into a one-second-window rate and notes the
// time of the last one; the rate shown is 0 once frames are overdue (none for two frame times,
// at least 2 s). The no-image watch counts the frames handed on since the last start and, once
// an interval passes without one, reports it once per start.
//
// Threads and locks: the meter has no lock of its own, so the frame path takes none extra. The
// frame counts (restart, frame_arrived, frame_handed_on, restart_counts and the count check of
// watch_reports) are called under the device's source lock: by the frame handler on the
// streaming thread and by the operations that start the stream. The rate and the time of the
// last frame are atomics, read on any thread. The watch's interval and its flags belong to the
// GUI thread and to the thread on which the device reports a trigger change.
class DeviceFrameMeter {
public:
    // Under the source lock, at the start of a stream: the rate is the nominal one until measured,
    // the counts are zero, the watch's interval starts now and the watch is armed.
    void restart(float nominal_fps);
    // Under the source lock, for every frame the source delivers, also while not handing it on.
    void frame_arrived() {
        if (counter.add_frame(clock)) {
            fps_ = counter.fps;
        }
        last_frame_time_ = clock();
    }
    // Under the source lock, for every frame handed on.
    void frame_handed_on() { ++frames_since_start_; }

    // The frame rate as the status line shows it: the measured (or nominal) rate while
    // `running`, 0 when not running and once frames are overdue.
    float shown_fps(bool running) const;
    // The last measured rate (the nominal one until the first window closed).
    float fps() const { return fps_; }

    // The watch, on the GUI thread: true once per restart when `interval_ms` passed since the
    // interval began with no frame handed on. Each call after an interval passed begins the
    // next interval. The caller asks only while the device runs free (not stopped, paused or
    // in trigger mode); the count check takes `frames_lock`, the device's source lock.
    bool watch_reports(std::int64_t interval_ms, std::mutex& frames_lock);
    // After a trigger change: the counts (under the source lock) and the interval start afresh,
    // and the watch is armed exactly when the device runs free.
    void restart_counts();
    void restart_interval(bool armed);
    // The main window switches the watch off while it shows its message; either way the
    // interval starts afresh.
    void set_watch_enabled(bool enabled);
    bool watch_enabled() const { return watch_enabled_; }
    bool watch_armed() const { return armed_; }

    // The clock of the meter and the watch (milliseconds); tests replace it.
    std::int64_t (*clock)() = &zorgx::millisecs;
    // The one-second windows of the measured rate.
    helper::frame_counter counter;

private:
    std::atomic<float> fps_{0.0f};
    std::atomic<std::int64_t> last_frame_time_{0}; // clock() of the last frame, or of the start
    std::int32_t frames_since_start_ = 0;
    std::int32_t frames_at_last_check_ = 0;
    bool armed_ = false;
    bool watch_enabled_ = true;
    std::int64_t interval_start_ = 0;
};

} // namespace app
