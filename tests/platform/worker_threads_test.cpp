// Worker threads: every part of a job done once whichever threads come for it, a job started on
// the other threads while the caller goes on, threads that never come or cannot be made.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/threads/worker_threads.h"
#include "support/quiet_machine.h"

namespace {

// How often each part was done, and on which threads.
struct Tally {
    explicit Tally(int32_t parts) : done(static_cast<size_t>(parts)) {}
    std::vector<std::atomic<int>> done;
    std::atomic<int> runs{0};
    std::atomic<int> onCaller{0};
    std::thread::id caller = std::this_thread::get_id();

    void operator()(int32_t first, int32_t end) {
        EXPECT_LT(first, end);
        for (int32_t p = first; p < end; ++p) ++done[static_cast<size_t>(p)];
        ++runs;
        if (std::this_thread::get_id() == caller) ++onCaller;
    }
    bool eachOnce() const {
        for (const auto& d : done)
            if (d.load() != 1) return false;
        return true;
    }
};

TEST(WorkerThreads, EveryPartIsDoneOnceWhateverTheCounts) {
    for (int32_t threads : {1, 2, 3, 8}) {
        WorkerThreads pool(threads, WorkerThreads::startThread, quietMachine);
        ASSERT_EQ(pool.count(), threads);
        for (int32_t parts : {1, 2, 3, 32, 100}) {
            for (int repeat = 0; repeat < 20; ++repeat) {
                SCOPED_TRACE(testing::Message() << threads << " threads, " << parts << " parts");
                Tally tally(parts);
                runParts(pool.pool(), parts, tally);
                ASSERT_TRUE(tally.eachOnce());
            }
        }
    }
}

// On another thread than the caller's: says it has begun and waits (for a while) for the caller
// to say it went on.
struct WaitForCaller {
    std::atomic<bool> begun{false};
    std::atomic<bool> callerWentOn{false};
    std::atomic<bool> sawCallerGoOn{false};
    Tally tally{4};
    void operator()(int32_t first, int32_t end) {
        if (std::this_thread::get_id() != tally.caller) begun = true;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!callerWentOn.load() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
        if (callerWentOn.load() && std::this_thread::get_id() != tally.caller) sawCallerGoOn = true;
        tally(first, end);
    }
};

TEST(WorkerThreads, StartedJobsRunWhileTheCallerGoesOnAndTheBusyPoolRunsWorkOnTheCaller) {
    WorkerThreads threads(3, WorkerThreads::startThread, quietMachine);
    const WorkerPool pool = threads.pool();
    WaitForCaller started;
    ASSERT_TRUE(startParts(pool, 4, started));
    // While the started job runs, work run on the pool is done on this thread, all at once.
    Tally meanwhile(8);
    runParts(pool, 8, meanwhile);
    EXPECT_TRUE(meanwhile.eachOnce());
    EXPECT_EQ(meanwhile.runs.load(), 1);
    EXPECT_EQ(meanwhile.onCaller.load(), 1);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!started.begun.load() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    started.callerWentOn = true;
    finishParts(pool);
    EXPECT_TRUE(started.tally.eachOnce());
    EXPECT_TRUE(started.sawCallerGoOn) << "start must return before the job does";

    // After finishing, the pool shares work out again.
    Tally after(64);
    runParts(pool, 64, after);
    EXPECT_TRUE(after.eachOnce());
}

// Threads that are made but never come for work (as when the system keeps them off every
// processor) hold nothing up: the caller does every part, even of a started job.
TEST(WorkerThreads, ThreadsThatNeverComeHoldNothingUp) {
    std::mutex gateLock;
    std::condition_variable gateSignal;
    bool open = false;
    {
        WorkerThreads threads(4, [&](std::function<void()> body) {
            return std::thread([&, body = std::move(body)] {
                {
                    std::unique_lock<std::mutex> lock(gateLock);
                    gateSignal.wait(lock, [&] { return open; });
                }
                body();
            });
        }, quietMachine);
        ASSERT_EQ(threads.count(), 4);
        const WorkerPool pool = threads.pool();
        Tally run(32);
        runParts(pool, 32, run);
        EXPECT_TRUE(run.eachOnce());
        EXPECT_EQ(run.onCaller.load(), run.runs.load());
        // A run of neighbouring parts at a time: far fewer calls than parts.
        EXPECT_LE(run.runs.load(), 8);

        Tally started(16);
        ASSERT_TRUE(startParts(pool, 16, started));
        finishParts(pool);
        EXPECT_TRUE(started.eachOnce());
        {
            std::lock_guard<std::mutex> lock(gateLock);
            open = true;
        }
        gateSignal.notify_all();
    }
}

// A factory that makes the first `succeed` threads and then fails as std::thread does when the
// system will not make another.
WorkerThreads::ThreadFactory failingAfter(int succeed) {
    auto made = std::make_shared<int>(0);
    return [made, succeed](std::function<void()> body) {
        if (*made >= succeed) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        ++*made;
        return std::thread(std::move(body));
    };
}

TEST(WorkerThreads, ThreadsThatCannotBeMadeAreDoneWithout) {
    struct Case {
        int succeed;
        int32_t count;
        const char* note;
    };
    const Case cases[] = {
        {0, 1, "drawing with one thread: no other thread could be started ("},
        {2, 3, "drawing with 3 threads of 8: no more could be started ("},
        {7, 8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.succeed);
        WorkerThreads threads(8, failingAfter(c.succeed), quietMachine);
        EXPECT_EQ(threads.count(), c.count);
        EXPECT_EQ(threads.asked(), 8);
        EXPECT_EQ(threadsNotStarted(threads).rfind(c.note, 0), 0u) << threadsNotStarted(threads);
        EXPECT_EQ(threadsNotStarted(threads).empty(), c.succeed == 7);
        const WorkerPool pool = threads.pool();
        EXPECT_EQ(workerCount(pool), c.count);
        Tally tally(20);
        runParts(pool, 20, tally);
        EXPECT_TRUE(tally.eachOnce());
        Tally started(5);
        EXPECT_EQ(startParts(pool, 5, started), c.count > 1);
        if (c.count > 1) finishParts(pool);
        EXPECT_TRUE(started.eachOnce()) << "a pool that cannot start work does the parts at once";
    }
}

// Readings of other programs' runnable threads and the threads worth sharing out over after each.
TEST(CompanyWatch, OtherProgramsThreadsTakeTheProcessorsTheyNeed) {
    struct Case {
        const char* what;
        int32_t processors, threads;
        std::vector<int32_t> others;
        std::vector<int32_t> worth;
    };
    const Case cases[] = {
        {"a quiet machine: every thread", 2, 2, {0, 0, 0}, {2, 2, 2}},
        {"a fifth of a processor now and then keeps sharing", 2, 2, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0},
         {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
        {"a processor taken two readings in three keeps sharing", 2, 2, {1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0},
         {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
        {"one processor busy for several readings: one thread, both again once it is gone", 2, 2,
         {1, 1, 1, 1, 1, 1, 0, 0, 0}, {2, 2, 2, 2, 1, 1, 2, 2, 2}},
        {"every processor busy: one thread from the second reading", 2, 2, {2, 2, 2}, {2, 1, 1}},
        {"many processors: one fewer a busy one, as the average comes to it", 8, 8, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
         {7, 7, 7, 6, 6, 6, 6, 6, 5, 5}},
        {"a pool of fewer threads than processors leaves the idle ones to others", 8, 2,
         {6, 6, 6, 6, 6, 6, 8, 8, 8, 8}, {2, 2, 2, 2, 2, 2, 2, 2, 2, 1}},
        {"a pool of more threads than processors keeps them on a quiet machine only", 2, 4, {0, 0, 1, 1, 1, 1, 1},
         {4, 4, 4, 4, 4, 4, 1}},
        {"counts past the processors or below none are taken as all or none", 2, 2, {-3, 50, 50, 50, -9, -9, -9, -9},
         {2, 2, 1, 1, 1, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompanyWatch watch;
        EXPECT_EQ(watch.worth(c.threads), c.threads);
        for (size_t i = 0; i < c.others.size(); ++i) {
            EXPECT_EQ(watch.note(c.others[i], c.processors, c.threads), c.worth[i]) << "reading " << i;
            EXPECT_EQ(watch.worth(c.threads), c.worth[i]);
        }
    }
}

// While the machine has more threads ready to run than processors the pool counts one thread and
// starts no job on the others, and it shares out again once they have gone; the work is done
// every time.
TEST(WorkerThreads, BusyProcessorsLeaveTheWorkToTheCallingThread) {
    std::atomic<bool> busy{true};
    WorkerThreads threads(4, WorkerThreads::startThread, [&](int32_t& runnable) {
        runnable = busy ? 1000 : 0;
        return true;
    });
    const WorkerPool pool = threads.pool();
    // Readings come a few milliseconds apart at most; a few of them move the average all the way.
    auto countAfterReadings = [&] {
        for (int i = 0; i < 24; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            (void)workerCount(pool);
        }
        return workerCount(pool);
    };
    EXPECT_EQ(countAfterReadings(), 1);
    Tally alone(12);
    EXPECT_FALSE(startParts(pool, 12, alone)) << "the parts are done at once, by the calling thread";
    EXPECT_TRUE(alone.eachOnce());
    EXPECT_EQ(alone.runs.load(), 1);
    busy = false;
    EXPECT_EQ(countAfterReadings(), 4);
    Tally shared(12);
    ASSERT_TRUE(startParts(pool, 12, shared));
    finishParts(pool);
    EXPECT_TRUE(shared.eachOnce());
}

}  // namespace
