#pragma once

// The process-wide work pool and the per-pipeline dispatcher that cuts an image pair into
// horizontal slices, runs one job per slice on the pool and waits for all of them.

#include "img/img_type.h"

#include <semaphore.h>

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
    // first).
    void queue_items(pipe_parallel_state* state, int slice_count);

    // Sets the scheduling priority of every worker (the value itself); failures are ignored.
    void set_thread_prio_increase(int priority);

    // Workers this pool starts (0 when the platform reports no hardware threads).
    int worker_count() const noexcept { return worker_count_; }

    // Jobs still holding slices that no worker has taken.
    std::size_t queued_job_count();

private:
    void worker_thread_function(int index);

    const int worker_count_;
    std::vector<std::thread> threads_;
    std::mutex queue_mutex_; // guards queue_
    std::vector<work_entry> queue_;
    sem_t semaphore_; // posted once per queued slice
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

    // Runs caller over the pair, in slices on the pool when the pair may be split (equal heights
    // above 127 lines and a concurrency above 1), else once on the calling thread. Returns when
    // every slice is done. A concurrency below 1 means one slice per hardware thread.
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
    varnis_work_pool* pool_ = nullptr;
    bool owns_pool_reference_ = false;
    std::atomic<std::int32_t> remaining_{0};
    std::mutex mutex_; // guards the last decrement of remaining_ against the waiting caller
    std::condition_variable done_;
    func_caller* caller_ = nullptr;
    img::img_descriptor dst_;
    img::img_descriptor src_;
    std::int32_t slice_count_ = 0;
    std::int32_t dst_slice_height_ = 0;
    std::int32_t src_slice_height_ = 0;
};

} // namespace parallel_varni
