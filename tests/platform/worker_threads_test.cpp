// Worker threads: every job on every worker, and a job started on the other workers while the
// caller goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/threads/worker_threads.h"

namespace {

struct Tally {
    std::atomic<int> runs[maxWorkers] = {};
    std::atomic<bool> callerWentOn{false};
    std::atomic<bool> sawCallerGoOn{false};
};

void countRun(void* context, int32_t worker) { ++static_cast<Tally*>(context)->runs[worker]; }

// Waits (for a while) until the caller has gone on, and notes whether it did.
void waitForCaller(void* context, int32_t worker) {
    auto& tally = *static_cast<Tally*>(context);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!tally.callerWentOn.load() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    if (tally.callerWentOn.load()) tally.sawCallerGoOn = true;
    ++tally.runs[worker];
}

TEST(WorkerThreads, StartedJobsRunOnTheOtherWorkersWhileTheCallerGoesOn) {
    WorkerThreads threads(3);
    const WorkerPool pool = threads.pool();
    Tally started;
    ASSERT_TRUE(startOnOtherWorkers(pool, waitForCaller, &started));
    started.callerWentOn = true;
    finishOnOtherWorkers(pool);
    EXPECT_TRUE(started.sawCallerGoOn) << "start must return before the job does";
    EXPECT_EQ(started.runs[0].load(), 0);
    EXPECT_EQ(started.runs[1].load(), 1);
    EXPECT_EQ(started.runs[2].load(), 1);

    // The pool runs whole jobs as before, on every worker.
    Tally whole;
    runOnWorkers(pool, countRun, &whole);
    for (int32_t w = 0; w < 3; ++w) EXPECT_EQ(whole.runs[w].load(), 1) << "worker " << w;
}

TEST(WorkerThreads, OneWorkerStartsNothing) {
    WorkerThreads threads(1);
    Tally tally;
    EXPECT_FALSE(startOnOtherWorkers(threads.pool(), countRun, &tally));
    EXPECT_FALSE(startOnOtherWorkers(WorkerPool{}, countRun, &tally));
    EXPECT_EQ(tally.runs[0].load() + tally.runs[1].load(), 0);
}

}  // namespace
