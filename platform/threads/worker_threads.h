// The worker threads the core draws with: made once at start-up, woken for every job.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "ground/workers.h"

// Threads made at construction (count - 1 of them: the calling thread is worker 0) and joined at
// destruction. run() makes no thread and allocates nothing.
class WorkerThreads {
public:
    explicit WorkerThreads(int32_t count);
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // The table the core calls through.
    WorkerPool pool();
    int32_t count() const { return count_; }

private:
    static void run(void* self, WorkerJob job, void* context);
    static void start(void* self, WorkerJob job, void* context);
    static void finish(void* self);
    // Hands the job to the threads other than the caller's.
    void handOut(WorkerJob job, void* context);
    void serve(int32_t worker);
    // Sleeps until done() holds, after a spin; wake() after every change others wait on.
    template <typename Done>
    void await(Done done);
    void wake();
    // Runs the worker's part of the current job and notes how long it took.
    void work(int32_t worker);

    int32_t count_;
    WorkerJob job_ = nullptr;
    void* context_ = nullptr;
    std::atomic<uint32_t> generation_{0};   // bumped for every job (and to stop)
    std::atomic<int32_t> pending_{0};       // helpers still working on the current job
    std::atomic<bool> stop_{false};
    // The sleep after the spin: a mutex and condition variable rather than std::atomic::wait,
    // whose fallback on platforms without futexes (mingw's) can lose a wake-up.
    std::mutex sleepLock_;
    std::condition_variable sleeping_;
    std::vector<std::thread> threads_;
    // Each worker's time on its part of the last job; written before the worker reports done.
    uint64_t jobNanoseconds_[maxWorkers] = {};
};

// Workers to draw with: TUNNEL_WORKERS from the environment when it holds a whole number
// from 1 up, otherwise every processor the machine has; at most maxWorkers.
int32_t workersFromEnvironment();
