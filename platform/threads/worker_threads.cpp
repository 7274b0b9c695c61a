// Worker threads over std::thread: a spin of up to a millisecond, then a sleep on a condition variable.
#include "platform/threads/worker_threads.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#endif

namespace {

// A waiting thread keeps checking for this long before it sleeps. A frame hands out work several
// times with under a millisecond between, and waking a sleeping thread can take a tenth of a
// millisecond on a virtual machine, longer than the work; a frame shown every 16 ms still lets
// the threads sleep between frames.
constexpr std::chrono::microseconds spinTime{1000};
// Checks of the clock are spread out: one every this many looks at the condition.
constexpr int checksPerClockRead = 16;

// What a spinning thread does between two looks. On x86 a pause, which tells the processor that
// this is a wait: giving the processor up is a system call, which on a virtual machine costs
// more than most waits (with it, a round trip to another worker took 1.7 us instead of 0.7, and
// the whole sequence with two workers ran 4 % slower). Elsewhere the thread yields.
inline void pauseBetweenLooks() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

}  // namespace

template <typename Done>
void WorkerThreads::await(Done done) {
    const auto giveUp = std::chrono::steady_clock::now() + spinTime;
    for (int check = 1;; ++check) {
        if (done()) return;
        pauseBetweenLooks();
        if (check % checksPerClockRead == 0 && std::chrono::steady_clock::now() >= giveUp) break;
    }
    std::unique_lock<std::mutex> lock(sleepLock_);
    sleeping_.wait(lock, done);
}

// Taking the lock orders the change before any sleeper's next check of it, so no wake-up is lost.
void WorkerThreads::wake() {
    { std::lock_guard<std::mutex> lock(sleepLock_); }
    sleeping_.notify_all();
}

WorkerThreads::WorkerThreads(int32_t count) : count_(count < 1 ? 1 : count > maxWorkers ? maxWorkers : count) {
    threads_.reserve(static_cast<size_t>(count_ - 1));
    for (int32_t w = 1; w < count_; ++w) threads_.emplace_back([this, w] { serve(w); });
}

WorkerThreads::~WorkerThreads() {
    stop_.store(true, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    wake();
    for (std::thread& t : threads_) t.join();
}

WorkerPool WorkerThreads::pool() {
    return {count_, &WorkerThreads::run, this, jobNanoseconds_, &WorkerThreads::start, &WorkerThreads::finish};
}

void WorkerThreads::work(int32_t worker) {
    const auto start = std::chrono::steady_clock::now();
    job_(context_, worker);
    const auto took = std::chrono::steady_clock::now() - start;
    jobNanoseconds_[worker] = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count());
}

void WorkerThreads::handOut(WorkerJob job, void* context) {
    job_ = job;
    context_ = context;
    pending_.store(count_ - 1, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    wake();
}

void WorkerThreads::run(void* self, WorkerJob job, void* context) {
    auto& threads = *static_cast<WorkerThreads*>(self);
    threads.handOut(job, context);
    threads.work(0);
    finish(self);
}

void WorkerThreads::start(void* self, WorkerJob job, void* context) {
    static_cast<WorkerThreads*>(self)->handOut(job, context);
}

void WorkerThreads::finish(void* self) {
    auto& threads = *static_cast<WorkerThreads*>(self);
    threads.await([&] { return threads.pending_.load(std::memory_order_acquire) == 0; });
}

void WorkerThreads::serve(int32_t worker) {
    uint32_t seen = 0;
    for (;;) {
        await([&] { return generation_.load(std::memory_order_acquire) != seen; });
        seen = generation_.load(std::memory_order_acquire);
        if (stop_.load(std::memory_order_relaxed)) return;
        work(worker);
        if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) wake();
    }
}

int32_t workersFromEnvironment() {
    const char* text = std::getenv("TUNNEL_WORKERS");
    if (text != nullptr && *text >= '0' && *text <= '9') {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (*end == '\0' && value >= 1) return value > maxWorkers ? maxWorkers : static_cast<int32_t>(value);
    }
    const unsigned processors = std::thread::hardware_concurrency();
    if (processors == 0) return 1;
    return processors > static_cast<unsigned>(maxWorkers) ? maxWorkers : static_cast<int32_t>(processors);
}
