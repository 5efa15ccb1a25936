#pragma once

// The process-wide work pool and the per-pipeline dispatcher that cuts an image pair into
// horizontal slices, runs one job per slice on the pool and waits for all of them.

#include "img/img_type.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace parallel_varni {

class pipe_parallel_state;

// The per-slice job: called once per slice, or once for the whole image.
class func_caller {
public:
    virtual ~func_caller() = default;
    virtual void call(const img::img_descriptor& dst, const img::img_descriptor& src) = 0;
};

// Wraps any callable taking (dst, src) descriptors.
template <class Fn>
class func_caller_fn final : public func_caller {
public:
    explicit func_caller_fn(Fn fn) : fn_(std::move(fn)) {}
    void call(const img::img_descriptor& dst, const img::img_descriptor& src) override {
        fn_(dst, src);
    }

private:
    Fn fn_;
};

// The range of every concurrency the plug-in accepts; 0 means one slice per hardware thread.
inline constexpr int max_concurrency = 512;

// Clamps a requested concurrency into 0..max_concurrency (never truncates).
constexpr int clamp_concurrency(long long requested) noexcept {
    return requested < 0                 ? 0
           : requested > max_concurrency ? max_concurrency
                                         : static_cast<int>(requested);
}

// A concurrency given as decimal text (as in an environment variable): unset, empty or not a
// number gives 0; the value is clamped to 0..max_concurrency.
int parse_concurrency(const char* text) noexcept;

// Hardware thread count as the thread library reports it (may be 0).
int get_logical_cpu_count() noexcept;

// The hardware thread count, asked once.
int get_default_concurrency() noexcept;

// Slice height for an image of the given height and a requested slice count; 0 when the image
// is not split. Stores the slice count it settled on in count.
int calc_split_height(int height, int& count) noexcept;

// Lines first_line to first_line + lines of the image as slice index (flags as for
// split_img_descr).
img::img_descriptor split_img_lines(const img::img_descriptor& image, int index, bool last,
                                    std::int64_t first_line, std::int32_t lines) noexcept;

// Descriptor of slice index of the image; the last slice takes the remaining lines.
img::img_descriptor split_img_descr(const img::img_descriptor& image, int index, int slice_height,
                                    bool last) noexcept;

class varnis_work_pool {
public:
    struct work_entry {
        pipe_parallel_state* state = nullptr;
        std::int32_t slice_count = 0;
        std::int32_t next_index = 0;
    };

    // One worker per hardware thread by default.
    varnis_work_pool();
    explicit varnis_work_pool(int worker_count);
    ~varnis_work_pool();

    varnis_work_pool(const varnis_work_pool&) = delete;
    varnis_work_pool& operator=(const varnis_work_pool&) = delete;

    bool start();
    void stop();

    // Queues one job of slice_count slices of state (newest jobs at the front, served oldest
    // first) and wakes a worker per slice.
    void queue_items(pipe_parallel_state* state, int slice_count);

    // Sets the scheduling priority of every worker (the value itself); failures are ignored.
    void set_thread_prio_increase(int priority);

    // Workers this pool starts (0 when the platform reports no hardware threads).
    int worker_count() const noexcept { return worker_count_; }

    // Jobs still holding slices that no worker has taken.
    std::size_t queued_job_count();

private:
    friend class pipe_parallel_state;

    // Queues a job and wakes up to wake sleeping workers (spinning ones find it themselves).
    void queue_job(pipe_parallel_state* state, int slice_count, int wake);
    // Runs the next slice of the oldest job on the calling thread; false when no job is queued,
    // or when while_queued is given and has no slice left to hand out.
    bool run_next_slice(const pipe_parallel_state* while_queued = nullptr);
    void worker_thread_function(int index);
    // Returns when work may be queued or the pool stops: after a short spin, asleep.
    void wait_for_work();
    bool work_or_stop() const noexcept;

    const int worker_count_;
    const int spin_limit_; // workers that may spin at once: one processor stays for the callers
    std::vector<std::thread> threads_;
    std::mutex queue_mutex_; // guards queue_ and the dispatchers' queued_ flags
    std::vector<work_entry> queue_;
    std::atomic<std::int32_t> unclaimed_{0}; // slices queued and not yet handed out
    // Sleeping workers wait on this word; it changes whenever work is queued or the pool stops.
    std::atomic<std::uint32_t> wake_word_{0};
    std::atomic<std::int32_t> sleepers_{0};
    std::atomic<std::int32_t> spinners_{0};
    std::atomic<bool> stop_{false};
};

// The shared pool of the process: created and started by the first acquisition, stopped, joined
// and freed by the last release.
varnis_work_pool* acquire_default_varnis_work_pool();
void release_default_varnis_work_pool(varnis_work_pool* pool);

// Each transform state owns one dispatcher; it runs one job at a time.
class pipe_parallel_state {
public:
    // Uses the shared pool (acquired here, released by the destructor).
    pipe_parallel_state();
    // Uses the given pool, which must outlive this dispatcher.
    explicit pipe_parallel_state(varnis_work_pool& pool);
    ~pipe_parallel_state();

    pipe_parallel_state(const pipe_parallel_state&) = delete;
    pipe_parallel_state& operator=(const pipe_parallel_state&) = delete;

    // Runs caller over the pair, in slices when the pair may be split (equal heights above 127
    // lines and a concurrency above 1), else once on the calling thread. The calling thread runs
    // slices too, the oldest queued job's first, until its own job has none left to hand out;
    // then it waits until every slice is done. A concurrency below 1 means one slice per
    // hardware thread.
    void queue_and_wait(func_caller& caller, const img::img_descriptor& dst,
                        const img::img_descriptor& src, int concurrency);

    template <class Fn>
    void queue_and_wait_fn(Fn&& fn, const img::img_descriptor& dst, const img::img_descriptor& src,
                           int concurrency) {
        func_caller_fn<std::decay_t<Fn>> caller(std::forward<Fn>(fn));
        queue_and_wait(caller, dst, src, concurrency);
    }

    // Runs one slice; called by a worker.
    void call_for_index(int index);

    void set_thread_prio_increase(int priority);

private:
    friend class varnis_work_pool;

    varnis_work_pool* pool_ = nullptr;
    bool owns_pool_reference_ = false;
    std::atomic<std::int32_t> remaining_{0};
    // Set by the runner of the job's last slice while it holds mutex_: once the caller has taken
    // mutex_ after seeing it, no runner touches this dispatcher any more.
    std::atomic<bool> finished_{false};
    bool queued_ = false; // the job still has slices to hand out; guarded by the queue mutex
    std::mutex mutex_;
    std::condition_variable done_;
    func_caller* caller_ = nullptr;
    img::img_descriptor dst_;
    img::img_descriptor src_;
    std::int32_t slice_count_ = 0;
    std::int32_t dst_slice_height_ = 0; // the shorter slices' height
    std::int32_t src_slice_height_ = 0;
    std::int32_t taller_from_ = 0; // slices from this index on are 4 lines taller
};

} // namespace parallel_varni
