// The worker threads the core draws with: made once at start-up, woken for every job.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ground/workers.h"

// The threads worth sharing work out over, from readings of how many threads of other programs
// are ready to run. Each reading is averaged in with the last few (a quarter of the new one);
// every other program's thread past the processors the pool leaves idle (those beyond its
// threads) takes one off the count once the average comes to three quarters of a thread (a
// thread ready to run now and then, as light company is while the pool keeps both processors
// busy, is cheaper to share with than to draw alone beside), down to one; a pool of more threads
// than processors is cut to the processors left free as soon as any are taken. The count of
// other programs' threads does not change with how the pool shares out, so the pool needs no
// tries at sharing and no stretch of calm to find out whether sharing pays.
class CompanyWatch {
public:
    // others: the other programs' runnable threads at the reading; returns the threads worth
    // sharing over (1 to threads).
    int32_t note(int32_t others, int32_t processors, int32_t threads) {
        const int32_t clamped = std::clamp(others, 0, processors);
        others_ += ((clamped << fractionBits) - others_) / 4;
        const int32_t spare = std::max(0, processors - threads) << fractionBits;
        const int32_t taken = (std::max(0, others_ - spare) + (1 << (fractionBits - 2))) >> fractionBits;
        // A pool of more threads than processors keeps them all only on a quiet machine.
        worth_ = taken == 0 ? threads : std::max(1, std::min(threads, processors) - taken);
        return worth_;
    }
    // Before the first reading: every thread.
    int32_t worth(int32_t threads) const { return worth_ == 0 ? threads : worth_; }

private:
    static constexpr int fractionBits = 8;
    int32_t others_ = 0;   // the average, 1 << fractionBits a thread
    int32_t worth_ = 0;
};

// Threads made at construction (count - 1 of them: the calling thread takes parts too) and
// joined at destruction. The threads that cannot be made are done without: with none the pool
// has the calling thread alone. The pool counts only the threads the processors other programs
// leave free can run (CompanyWatch), at least the calling thread. run() makes no thread and
// allocates nothing.
class WorkerThreads {
public:
    // Makes a thread running body, or throws std::system_error as std::thread does.
    using ThreadFactory = std::function<std::thread(std::function<void()> body)>;
    static std::thread startThread(std::function<void()> body);
    // Reads how many threads of the whole machine are ready to run or running, the reader's
    // included; false where it is not known. Without one the pool reads the system's count (on
    // Linux; elsewhere it never finds company).
    using RunnableReader = std::function<bool(int32_t& runnable)>;

    // The thread that makes the pool is the one that draws with it.
    explicit WorkerThreads(int32_t count, const ThreadFactory& makeThread = startThread,
                           RunnableReader readRunnable = {});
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
    static int32_t threadsNow(void* self);
    static void start(void* self, WorkerJob job, void* context, int32_t parts);
    static void finish(void* self);
    // Makes the job's parts the ones to take and wakes every sleeping thread to take them.
    void publish(WorkerJob job, void* context, int32_t parts);
    // Takes the next run of up to `run` parts, or says false when none are left.
    bool take(int32_t& first, int32_t& end, int32_t& parts, int32_t run);
    // The caller's share: runs of parts until none are left.
    void takeParts();
    // Another thread's: one part at a time until none are left.
    void helpWithParts();
    // Returns once every part of the current job has returned.
    void awaitParts();
    void serve();
    // A wait: looks at done() for a while and says whether it came to hold; sleepUntil then
    // sleeps on the signal until it does, counted among its sleepers.
    template <typename Done>
    bool spinUntil(Done done);
    template <typename Done>
    void sleepUntil(Done done, std::condition_variable& signal, std::atomic<int32_t>& sleepers);
    void wake(std::condition_variable& signal, const std::atomic<int32_t>& sleepers);
    // Reads the runnable count once every few milliseconds and tells the company watch.
    void lookAtCompany();
    // Opens the system's count and makes reading it the runnable reader.
    void readSystemCount();

    int32_t count_ = 1;
    int32_t asked_ = 1;
    std::string startFailure_;
    WorkerJob job_ = nullptr;
    void* context_ = nullptr;
    // What the threads share, each on a cache line of its own: the spinning threads keep reading
    // the generation while the claim and the count of parts done change under it.
    static constexpr size_t cacheLine = 64;
    // The current job's parts and the next one nobody has taken: parts << 32 | next.
    alignas(cacheLine) std::atomic<uint64_t> claim_{0};
    alignas(cacheLine) std::atomic<int32_t> done_{0};         // parts of the current job that have returned
    alignas(cacheLine) std::atomic<uint32_t> generation_{0};  // bumped for every job (and to stop)
    std::atomic<bool> stop_{false};
    bool started_ = false;                   // a started job not yet finished (caller's only)
    // The company watch and when it last had a reading (the drawing thread's only).
    RunnableReader readRunnable_;
    int countFile_ = -1;
    int32_t processors_ = 1;
    std::thread::id drawingThread_;
    CompanyWatch company_;
    int64_t lastLook_ = 0;
    // The sleep after the spin: a mutex and condition variables rather than std::atomic::wait,
    // whose fallback on platforms without futexes (mingw's) can lose a wake-up.
    std::mutex sleepLock_;
    std::condition_variable jobSignal_;      // threads waiting for a job
    std::condition_variable doneSignal_;     // the caller waiting for the last part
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
