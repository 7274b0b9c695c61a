// Work spread over the threads the platform provides: every worker runs the same job on its own
// share (rows of the screen or of the water), all of them done before the frame goes on.
#pragma once

#include <cstdint>

constexpr int32_t maxWorkers = 16;

// A job gets its context and the number of the worker running it, 0..count-1.
using WorkerJob = void (*)(void* context, int32_t worker);

// The platform's worker threads. run calls job once for every worker, the calling thread being
// worker 0, and returns when all have returned. With no run function (or a count of 1) the core
// works alone on the calling thread, making no thread.
struct WorkerPool {
    int32_t count = 1;
    void (*run)(void* pool, WorkerJob job, void* context) = nullptr;
    void* pool = nullptr;
    // When the pool measures it: how long each worker spent on its part of the last job run, in
    // nanoseconds (count entries). The core uses it only to share out work, never in a result.
    const uint64_t* jobNanoseconds = nullptr;
    // When the pool can: start calls job for workers 1 to count - 1 alone and returns at once,
    // and finish returns once they have returned. In between the calling thread works alone: it
    // must not run, or start, another job on the pool.
    void (*start)(void* pool, WorkerJob job, void* context) = nullptr;
    void (*finish)(void* pool) = nullptr;
};

// Workers the frame uses: the pool's count, 1 without a pool, never above maxWorkers.
int32_t workerCount(const WorkerPool& workers);

// Runs job on every worker (on the calling thread alone when there is one). Workers numbered
// workerCount() and above, if the pool has them, must find nothing to do.
void runOnWorkers(const WorkerPool& workers, WorkerJob job, void* context);

// Starts job on the workers other than the calling thread (1 and up) and returns at once: true
// when the pool has such workers and can start a job without waiting for it; otherwise false,
// and nothing runs.
bool startOnOtherWorkers(const WorkerPool& workers, WorkerJob job, void* context);
// Returns when the job started last has returned on every worker.
void finishOnOtherWorkers(const WorkerPool& workers);
