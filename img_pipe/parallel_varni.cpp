// The work pool's threads (spin, then sleep on a futex), the shared reference-counted pool, and
// the dispatcher that cuts an image pair into slices and waits for them.

#include "img_pipe/parallel_varni.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace parallel_varni {

namespace {

std::mutex g_pool_lock; // guards g_default_pool and g_pool_ref_count
varnis_work_pool* g_default_pool = nullptr;
std::int64_t g_pool_ref_count = 0;

std::atomic<int> default_concurrency{0};
std::atomic<bool> default_concurrency_known{false};

// A worker that runs out of slices spins this long before it sleeps: a stream's next frame
// usually comes sooner, and waking a sleeping thread costs more than a slice of work.
constexpr std::chrono::microseconds idle_spin{250};
// The caller spins this long for the slices still running on workers before it sleeps.
constexpr std::chrono::microseconds finish_spin{500};

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

void futex_wait(std::atomic<std::uint32_t>& word, std::uint32_t seen) noexcept {
    // Returns at once when the word no longer holds seen; spurious returns are fine.
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr,
            nullptr, 0);
}

void futex_wake(std::atomic<std::uint32_t>& word, int count) noexcept {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr,
            nullptr, 0);
}

// Spins until done() holds or the budget is used up; returns done(). After the first rounds
// the spinner yields between rounds: on a busy machine the processor goes to threads with work
// (the caller among them), on an idle one the yield returns at once.
template <class Done>
bool spin_until(Done done, std::chrono::microseconds budget) noexcept {
    const auto end = std::chrono::steady_clock::now() + budget;
    for (int round = 0;; ++round) {
        for (int i = 0; i < 64; ++i) {
            if (done()) {
                return true;
            }
            __builtin_ia32_pause();
        }
        if (std::chrono::steady_clock::now() >= end) {
            return done();
        }
        if (round >= 16) {
            sched_yield();
        }
    }
}

void set_worker_name(pthread_t thread, int index) {
    char name[32];
    std::snprintf(name, sizeof(name), "varnis:%d", index);
    name[15] = '\0'; // thread names hold at most 15 characters
    pthread_setname_np(thread, name);
}

} // namespace

int parse_concurrency(const char* text) noexcept {
    if (text == nullptr || *text == '\0') {
        return 0;
    }
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text) {
        return 0;
    }
    if (errno == ERANGE) {
        return value < 0 ? 0 : max_concurrency;
    }
    return clamp_concurrency(value);
}

int get_logical_cpu_count() noexcept {
    return static_cast<int>(std::thread::hardware_concurrency());
}

int get_default_concurrency() noexcept {
    if (!default_concurrency_known.load(std::memory_order_acquire)) {
        default_concurrency.store(clamp_concurrency(get_logical_cpu_count()),
                                  std::memory_order_relaxed);
        default_concurrency_known.store(true, std::memory_order_release);
    }
    return default_concurrency.load(std::memory_order_relaxed);
}

int calc_split_height(int height, int& count) noexcept {
    if (count <= 1 || height <= 127) {
        return 0;
    }
    int n = count;
    if (height / n < 64) {
        n = (height >> 6) + 1;
    }
    for (;;) {
        const int slice_height = (height / n) & ~3;
        if (slice_height > 63) {
            count = n;
            return slice_height;
        }
        --n;
        if (n <= 1) {
            count = 1;
            return 0;
        }
    }
}

img::img_descriptor split_img_lines(const img::img_descriptor& image, int index, bool last,
                                    std::int64_t first_line, std::int32_t lines) noexcept {
    img::img_descriptor slice = image;
    if (index == 0) {
        slice.flags |= img::desc_flags::lines_below_valid;
    } else if (last) {
        slice.flags |= img::desc_flags::lines_above_valid;
    } else {
        slice.flags |= img::desc_flags::lines_above_valid | img::desc_flags::lines_below_valid;
    }

    const auto layout = img::get_plane_layout(image.type);
    for (std::size_t i = 0; i < layout.size(); ++i) {
        if (!layout[i].used()) {
            slice.planes[i] = {};
            continue;
        }
        if (image.planes[i].data != nullptr) {
            slice.planes[i].data = img::line_ptr(image.planes[i], first_line / layout[i].vdiv);
        }
    }
    slice.dim.cy = lines;
    slice.buffer_length = img::calc_img_size(image.type, slice.dim);
    return slice;
}

img::img_descriptor split_img_descr(const img::img_descriptor& image, int index, int slice_height,
                                    bool last) noexcept {
    const std::int64_t first_line = static_cast<std::int64_t>(index) * slice_height;
    const std::int32_t lines =
        (last && index != 0) ? static_cast<std::int32_t>(image.dim.cy - first_line) : slice_height;
    return split_img_lines(image, index, last, first_line, lines);
}

// ---- varnis_work_pool ----

varnis_work_pool::varnis_work_pool() : varnis_work_pool(get_logical_cpu_count()) {}

varnis_work_pool::varnis_work_pool(int worker_count)
    : worker_count_(std::clamp(worker_count, 0, max_concurrency)),
      spin_limit_(std::max(0, worker_count_ - 1)) {}

varnis_work_pool::~varnis_work_pool() {
    stop();
}

bool varnis_work_pool::start() {
    stop_.store(false, std::memory_order_seq_cst);
    queue_.reserve(64);
    threads_.reserve(static_cast<std::size_t>(worker_count_));
    for (int i = 0; i < worker_count_; ++i) {
        threads_.emplace_back([this, i] { worker_thread_function(i); });
        // Named here as well, so the name is in place by the time start returns.
        set_worker_name(threads_.back().native_handle(), i);
    }
    return true;
}

void varnis_work_pool::stop() {
    stop_.store(true, std::memory_order_seq_cst);
    wake_word_.fetch_add(1, std::memory_order_seq_cst);
    futex_wake(wake_word_, INT_MAX);
    for (auto& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    threads_.clear();
}

void varnis_work_pool::queue_items(pipe_parallel_state* state, int slice_count) {
    queue_job(state, slice_count, slice_count);
}

void varnis_work_pool::queue_job(pipe_parallel_state* state, int slice_count, int wake) {
    {
        std::lock_guard lock(queue_mutex_);
        queue_.insert(queue_.begin(), work_entry{state, slice_count, 0});
        state->queued_ = true;
        unclaimed_.fetch_add(slice_count, std::memory_order_seq_cst);
    }
    wake_word_.fetch_add(1, std::memory_order_seq_cst);
    // Only as many sleepers as there are slices for them beyond the spinning workers, which
    // find the job themselves: no herd, and no system call while workers spin.
    const int missing = wake - spinners_.load(std::memory_order_seq_cst);
    const int sleeping = sleepers_.load(std::memory_order_seq_cst);
    if (missing > 0 && sleeping > 0) {
        futex_wake(wake_word_, std::min(missing, sleeping));
    }
}

std::size_t varnis_work_pool::queued_job_count() {
    std::lock_guard lock(queue_mutex_);
    return queue_.size();
}

bool varnis_work_pool::run_next_slice(const pipe_parallel_state* while_queued) {
    pipe_parallel_state* state = nullptr;
    int slice = 0;
    {
        std::lock_guard lock(queue_mutex_);
        if (queue_.empty() || (while_queued != nullptr && !while_queued->queued_)) {
            return false;
        }
        auto& oldest = queue_.back();
        state = oldest.state;
        slice = oldest.next_index++;
        if (oldest.next_index >= oldest.slice_count) {
            state->queued_ = false;
            queue_.pop_back();
        }
        unclaimed_.fetch_sub(1, std::memory_order_relaxed);
    }
    // No lock is held while the slice runs.
    state->call_for_index(slice);
    return true;
}

bool varnis_work_pool::work_or_stop() const noexcept {
    return unclaimed_.load(std::memory_order_seq_cst) > 0 || stop_.load(std::memory_order_seq_cst);
}

void varnis_work_pool::wait_for_work() {
    if (spinners_.fetch_add(1, std::memory_order_seq_cst) < spin_limit_) {
        const bool found = spin_until(
            [this] {
                return unclaimed_.load(std::memory_order_relaxed) > 0 ||
                       stop_.load(std::memory_order_relaxed);
            },
            idle_spin);
        spinners_.fetch_sub(1, std::memory_order_seq_cst);
        if (found) {
            return;
        }
    } else {
        spinners_.fetch_sub(1, std::memory_order_seq_cst);
    }
    // Whoever queues work after the check below sees this sleeper and changes the word first, so
    // the wait cannot miss it.
    const std::uint32_t seen = wake_word_.load(std::memory_order_seq_cst);
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    if (!work_or_stop()) {
        futex_wait(wake_word_, seen);
    }
    sleepers_.fetch_sub(1, std::memory_order_seq_cst);
}

void varnis_work_pool::worker_thread_function(int index) {
    set_worker_name(pthread_self(), index);

    while (!stop_.load(std::memory_order_relaxed)) {
        if (!run_next_slice()) {
            wait_for_work();
        }
    }
}

void varnis_work_pool::set_thread_prio_increase(int priority) {
    for (auto& thread : threads_) {
        int policy = 0;
        sched_param param{};
        if (pthread_getschedparam(thread.native_handle(), &policy, &param) == 0) {
            param.sched_priority = priority;
            pthread_setschedparam(thread.native_handle(), policy, &param);
        }
    }
}

// ---- shared pool ----

varnis_work_pool* acquire_default_varnis_work_pool() {
    std::lock_guard lock(g_pool_lock);
    if (g_default_pool != nullptr) {
        ++g_pool_ref_count;
        return g_default_pool;
    }
    auto* pool = new varnis_work_pool();
    if (!pool->start()) {
        pool->stop();
        delete pool;
        return nullptr;
    }
    g_default_pool = pool;
    g_pool_ref_count = 1;
    return pool;
}

void release_default_varnis_work_pool(varnis_work_pool* /*pool*/) {
    std::lock_guard lock(g_pool_lock);
    if (g_pool_ref_count > 0) {
        --g_pool_ref_count;
    }
    if (g_pool_ref_count == 0 && g_default_pool != nullptr) {
        g_default_pool->stop();
        delete g_default_pool;
        g_default_pool = nullptr;
    }
}

// ---- pipe_parallel_state ----

pipe_parallel_state::pipe_parallel_state()
    : pool_(acquire_default_varnis_work_pool()), owns_pool_reference_(true) {}

pipe_parallel_state::pipe_parallel_state(varnis_work_pool& pool) : pool_(&pool) {}

pipe_parallel_state::~pipe_parallel_state() {
    if (owns_pool_reference_) {
        release_default_varnis_work_pool(pool_);
    }
}

void pipe_parallel_state::queue_and_wait(func_caller& caller, const img::img_descriptor& dst,
                                         const img::img_descriptor& src, int concurrency) {
    if (concurrency < 1) {
        concurrency = get_default_concurrency();
    }
    concurrency = clamp_concurrency(concurrency);

    int count = concurrency;
    int slice_height = 0;
    // Without workers (no pool, or a platform that reports no hardware threads) the job runs
    // here instead of waiting for ever.
    if (src.dim.cy == dst.dim.cy && src.dim.cy > 127 && concurrency > 1 && pool_ != nullptr &&
        pool_->worker_count() > 0) {
        slice_height = calc_split_height(src.dim.cy, count);
    }
    if (slice_height == 0) {
        caller.call(dst, src);
        return;
    }

    caller_ = &caller;
    dst_ = dst;
    src_ = src;
    // The slice count of the rule, with the lines spread evenly: slices differ by at most 4
    // lines (the taller ones last, the last one also taking the lines beyond a multiple of 4),
    // so no slice holds up the frame as a last slice with all the rest would.
    const int units = src.dim.cy / 4;
    slice_count_ = count;
    dst_slice_height_ = units / count * 4;
    src_slice_height_ = dst_slice_height_;
    taller_from_ = count - units % count;
    finished_.store(false, std::memory_order_relaxed);
    remaining_.store(count, std::memory_order_seq_cst);
    // This thread takes a slice itself, so one sleeper fewer is woken.
    pool_->queue_job(this, count, count - 1);

    // Taking part: slices of the oldest job first, so jobs queued earlier by other streams are
    // still handed out before this one's.
    while (pool_->run_next_slice(this)) {
    }

    if (!spin_until([this] { return finished_.load(std::memory_order_acquire); }, finish_spin)) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return finished_.load(std::memory_order_acquire); });
    } else {
        // The runner that finished the job may still hold the mutex; this dispatcher must not
        // go away before it has let go of it.
        std::lock_guard lock(mutex_);
    }
    caller_ = nullptr;
}

void pipe_parallel_state::call_for_index(int index) {
    const bool last = index + 1 == slice_count_;
    const std::int64_t first_line = static_cast<std::int64_t>(index) * src_slice_height_ +
                                    4 * std::max(0, index - taller_from_);
    const std::int32_t lines = last ? static_cast<std::int32_t>(src_.dim.cy - first_line)
                                    : src_slice_height_ + (index >= taller_from_ ? 4 : 0);
    const auto dst = split_img_lines(dst_, index, last, first_line, lines);
    const auto src = split_img_lines(src_, index, last, first_line, lines);
    caller_->call(dst, src);

    if (remaining_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        std::lock_guard lock(mutex_);
        finished_.store(true, std::memory_order_release);
        done_.notify_all();
    }
}

void pipe_parallel_state::set_thread_prio_increase(int priority) {
    if (pool_ != nullptr) {
        pool_->set_thread_prio_increase(priority);
    }
}

} // namespace parallel_varni
