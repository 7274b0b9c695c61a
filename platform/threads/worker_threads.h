// The worker threads the core draws with: made once at start-up, woken for every job.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ground/workers.h"

// Threads made at construction (count - 1 of them: the calling thread takes parts too) and
// joined at destruction. The threads that cannot be made are done without: with none the pool
// has the calling thread alone. run() makes no thread and allocates nothing.
class WorkerThreads {
public:
    // Makes a thread running body, or throws std::system_error as std::thread does.
    using ThreadFactory = std::function<std::thread(std::function<void()> body)>;
    static std::thread startThread(std::function<void()> body);

    explicit WorkerThreads(int32_t count, const ThreadFactory& makeThread = startThread);
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // The table the core calls through.
    WorkerPool pool();
    // Threads taking parts, the caller's included, and those asked for.
    int32_t count() const { return count_; }
    int32_t asked() const { return asked_; }
    // Why fewer threads started than were asked for; empty when all did.
    const std::string& startFailure() const { return startFailure_; }

private:
    static void run(void* self, WorkerJob job, void* context, int32_t parts);
    static void start(void* self, WorkerJob job, void* context, int32_t parts);
    static void finish(void* self);
    // Makes the job's parts the ones to take and wakes a sleeping thread to take them.
    void publish(WorkerJob job, void* context, int32_t parts);
    // Takes a run of the parts left (one part when asked for one): about half an even share for
    // each thread taking them or looking for them, at least one; false when none are left.
    bool take(int32_t& first, int32_t& end, int32_t& parts, bool one);
    // The caller's share: runs of parts until none are left.
    void takeParts();
    // Another thread's: one part at a time until none are left, or until the system has put the
    // thread aside in the middle of one (the result).
    bool helpWithParts();
    // Returns once every part of the current job has returned.
    void awaitParts();
    void serve();
    // A wait: looks at done() for up to spinLimit nanoseconds and says whether it came to hold,
    // noting when the system put the thread aside meanwhile; then sleeps on the signal until it does, counted among its sleepers.
    template <typename Done>
    bool spinUntil(Done done, int64_t spinLimit, bool& putAside);
    template <typename Done>
    void sleepUntil(Done done, std::condition_variable& signal, std::atomic<int32_t>& sleepers);
    void wake(std::condition_variable& signal, const std::atomic<int32_t>& sleepers);

    int32_t count_ = 1;
    int32_t asked_ = 1;
    std::string startFailure_;
    WorkerJob job_ = nullptr;
    void* context_ = nullptr;
    // The current job's parts and the next one nobody has taken: parts << 32 | next.
    std::atomic<uint64_t> claim_{0};
    std::atomic<int32_t> done_{0};           // parts of the current job that have returned
    std::atomic<uint32_t> generation_{0};    // bumped for every job (and to stop)
    std::atomic<bool> stop_{false};
    std::atomic<int32_t> spinning_{0};       // threads looking for parts without sleeping
    std::atomic<int32_t> working_{0};        // threads taking parts of a job
    bool started_ = false;                   // a started job not yet finished (caller's only)
    // The sleep after the spin: a mutex and condition variables rather than std::atomic::wait,
    // whose fallback on platforms without futexes (mingw's) can lose a wake-up.
    std::mutex sleepLock_;
    std::condition_variable jobSignal_;      // threads waiting for a job
    std::condition_variable doneSignal_;     // the caller waiting for the last part
    std::condition_variable asideSignal_;    // threads sitting jobs out, until stopped
    std::atomic<int32_t> jobSleepers_{0};
    std::atomic<int32_t> doneSleepers_{0};
    std::vector<std::thread> threads_;
};

// One line for the user when fewer threads started than were asked for (empty when all did):
// how many the pool draws with, and why.
std::string threadsNotStarted(const WorkerThreads& threads);

// Workers to draw with: TUNNEL_WORKERS from the environment when it holds a whole number
// from 1 up, otherwise every processor the machine has; at most maxWorkers.
int32_t workersFromEnvironment();
