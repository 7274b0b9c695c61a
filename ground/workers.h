// Work shared out over the threads the platform provides. A job is cut into parts numbered 0 to
// parts - 1 and each part is done exactly once, by whichever thread comes for it first (the
// calling thread among them), a run of neighbouring parts at a time. What a part does depends
// on its number alone, never on the thread that does it, so every way the parts are shared out
// gives the same result, and a thread the system has put aside holds up no part it has not begun.
#pragma once

#include <cstdint>
#include <type_traits>

constexpr int32_t maxWorkers = 16;

// A job does parts first..end-1 (first < end) in one call.
using WorkerJob = void (*)(void* context, int32_t first, int32_t end);

// The platform's worker threads. Without a run function (or with a count of 1) the core works
// alone on the calling thread, making no thread.
struct WorkerPool {
    int32_t count = 1;   // threads that take parts, the calling thread included
    // Does parts 0..parts-1 of the job and returns when every one has returned. While a job
    // started below is running the pool is busy: the calling thread then does every part itself.
    void (*run)(void* pool, WorkerJob job, void* context, int32_t parts) = nullptr;
    void* pool = nullptr;
    // When the pool can: start hands parts 0..parts-1 of the job to the threads other than the
    // caller's and returns at once; finish does the parts none of them has taken yet on the
    // calling thread and returns once every part has returned.
    void (*start)(void* pool, WorkerJob job, void* context, int32_t parts) = nullptr;
    void (*finish)(void* pool) = nullptr;
    // When the pool can: the threads worth sharing work out over now, the caller's included (1
    // while the processors are wanted elsewhere, and while a started job runs); the core asks
    // before every job it cuts up.
    int32_t (*threadsNow)(void* pool) = nullptr;
    // When the pool has one: a steady clock in nanoseconds, which the core times shared work
    // with to size the next frame's shares (never to decide what is made).
    int64_t (*readNanoseconds)() = nullptr;
};

// Threads to share the next job out over, the caller's included: 1 without a pool, or while the
// pool finds sharing out not worth it; never above maxWorkers.
int32_t workerCount(const WorkerPool& workers);

namespace workers_detail {
template <typename Work>
void callWork(void* work, int32_t first, int32_t end) {
    (*static_cast<Work*>(work))(first, end);
}
}  // namespace workers_detail

// Calls work(first, end) for runs of parts that together cover 0..parts-1 once each, on the
// pool's threads, and returns when all have returned; with one thread, once for all the parts.
template <typename Work>
void runParts(const WorkerPool& workers, int32_t parts, Work&& work) {
    if (parts <= 0) return;
    if (parts == 1 || workerCount(workers) == 1) {
        work(0, parts);
        return;
    }
    using Callable = std::remove_reference_t<Work>;
    workers.run(workers.pool, workers_detail::callWork<Callable>,
                const_cast<void*>(static_cast<const volatile void*>(&work)), parts);
}

// Hands parts 0..parts-1 of work to the threads other than the caller's and returns at once,
// true, when the pool can start work; the work must then stay in place until finishParts has
// returned. Otherwise every part is done before it returns (runParts), and it returns false.
template <typename Work>
bool startParts(const WorkerPool& workers, int32_t parts, Work& work) {
    if (parts <= 0) return false;
    if (workerCount(workers) == 1 || workers.start == nullptr || workers.finish == nullptr) {
        runParts(workers, parts, work);
        return false;
    }
    workers.start(workers.pool, workers_detail::callWork<Work>,
                  const_cast<void*>(static_cast<const volatile void*>(&work)), parts);
    return true;
}

// Does the started parts no other thread has taken and returns once every one has returned.
void finishParts(const WorkerPool& workers);
