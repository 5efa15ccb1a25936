#include "img_pipe/parallel_varni.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace parallel_varni {

namespace {

std::mutex g_pool_lock; // guards g_default_pool and g_pool_ref_count
varnis_work_pool* g_default_pool = nullptr;
std::int64_t g_pool_ref_count = 0;

std::atomic<int> default_concurrency{0};
std::atomic<bool> default_concurrency_known{false};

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

img::img_descriptor split_img_descr(const img::img_descriptor& image, int index, int slice_height,
                                    bool last) noexcept {
    img::img_descriptor slice = image;
    const std::int64_t first_line = static_cast<std::int64_t>(index) * slice_height;
    const std::int32_t lines =
        (last && index != 0) ? static_cast<std::int32_t>(image.dim.cy - first_line) : slice_height;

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

// ---- varnis_work_pool ----

varnis_work_pool::varnis_work_pool() : varnis_work_pool(get_logical_cpu_count()) {}

varnis_work_pool::varnis_work_pool(int worker_count)
    : worker_count_(std::clamp(worker_count, 0, max_concurrency)) {
    sem_init(&semaphore_, 0, 0);
}

varnis_work_pool::~varnis_work_pool() {
    stop();
    sem_destroy(&semaphore_);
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
    for (std::size_t i = 0; i < threads_.size(); ++i) {
        sem_post(&semaphore_);
    }
    for (auto& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    threads_.clear();
    for (;;) {
        if (sem_trywait(&semaphore_) == 0) {
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        break;
    }
}

void varnis_work_pool::queue_items(pipe_parallel_state* state, int slice_count) {
    {
        std::lock_guard lock(queue_mutex_);
        queue_.insert(queue_.begin(), work_entry{state, slice_count, 0});
    }
    for (int i = 0; i < slice_count; ++i) {
        sem_post(&semaphore_);
    }
}

std::size_t varnis_work_pool::queued_job_count() {
    std::lock_guard lock(queue_mutex_);
    return queue_.size();
}

void varnis_work_pool::worker_thread_function(int index) {
    set_worker_name(pthread_self(), index);

    while (!stop_.load(std::memory_order_relaxed)) {
        while (sem_wait(&semaphore_) != 0 && errno == EINTR) {
        }
        if (stop_.load(std::memory_order_relaxed)) {
            return;
        }
        pipe_parallel_state* state = nullptr;
        int slice = 0;
        {
            std::lock_guard lock(queue_mutex_);
            if (queue_.empty()) {
                continue;
            }
            auto& oldest = queue_.back();
            state = oldest.state;
            slice = oldest.next_index++;
            if (oldest.next_index >= oldest.slice_count) {
                queue_.pop_back();
            }
        }
        state->call_for_index(slice);
        if (stop_.load(std::memory_order_relaxed)) {
            return;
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
    slice_count_ = count;
    dst_slice_height_ = slice_height;
    src_slice_height_ = slice_height;
    remaining_.store(count, std::memory_order_seq_cst);
    pool_->queue_items(this, count);

    {
        // Always through the mutex: the worker that ends the job may still hold it, and this
        // dispatcher must not go away before that worker has let go of it.
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return remaining_.load(std::memory_order_acquire) == 0; });
    }
    caller_ = nullptr;
}

void pipe_parallel_state::call_for_index(int index) {
    const bool last = index + 1 == slice_count_;
    const auto dst = split_img_descr(dst_, index, dst_slice_height_, last);
    const auto src = split_img_descr(src_, index, src_slice_height_, last);
    caller_->call(dst, src);

    std::lock_guard lock(mutex_);
    if (remaining_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        done_.notify_all();
    }
}

void pipe_parallel_state::set_thread_prio_increase(int priority) {
    if (pool_ != nullptr) {
        pool_->set_thread_prio_increase(priority);
    }
}

} // namespace parallel_varni
