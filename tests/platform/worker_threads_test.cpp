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

#include "platform/threads/crowd_watch.h"
#include "platform/threads/worker_threads.h"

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
        WorkerThreads pool(threads);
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
    WorkerThreads threads(3);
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
        });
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
        WorkerThreads threads(8, failingAfter(c.succeed));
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

// Readings of one thread, each given as what it ran and waited since the last (in milliseconds),
// and whether the watch finds the processors crowded after it.
TEST(CrowdWatch, CrowdedWhileTheThreadKeepsWaitingCalmAfterAStretchWithout) {
    struct Reading {
        int64_t ran, waited;
        bool crowded;
    };
    struct Case {
        const char* what;
        std::vector<Reading> readings;
    };
    const Case cases[] = {
        {"the first reading only starts the watch", {{0, 0, false}}},
        {"waiting a fifth of the time is not crowded", {{0, 0, false}, {4, 1, false}, {40, 10, false}}},
        {"waiting more than a fifth is",
         {{0, 0, false}, {3, 1, true}, {0, 0, true}}},
        {"calm again after 100 ms of wanted time waiting under a thirtieth of it",
         {{0, 0, false}, {1, 1, true}, {60, 1, true}, {38, 0, true}, {1, 0, false}}},
        {"a reading that waits again starts the calm time afresh",
         {{0, 0, false}, {1, 1, true}, {90, 0, true}, {28, 2, true}, {90, 0, true}, {10, 0, false}}},
        {"a crowd back within a second of calm needs twice the calm time",
         {{0, 0, false}, {1, 1, true}, {100, 0, false}, {1, 1, true}, {100, 0, true}, {99, 0, true}, {1, 0, false}}},
        {"two seconds calm and a tenth of a second is enough again",
         {{0, 0, false}, {1, 1, true}, {100, 0, false}, {1, 1, true}, {200, 0, false}, {2000, 0, false},
          {1, 1, true}, {100, 0, false}}},
    };
    const int64_t ms = 1000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CrowdWatch watch;
        int64_t running = 5 * ms, waiting = 7 * ms;  // totals need not start at zero
        for (size_t i = 0; i < c.readings.size(); ++i) {
            running += c.readings[i].ran * ms;
            waiting += c.readings[i].waited * ms;
            EXPECT_EQ(watch.note(running, waiting), c.readings[i].crowded) << "reading " << i;
        }
    }
}

// While its drawing thread keeps waiting for a processor the pool counts one thread and starts
// no job on the others, and it shares out again once the waits have stopped; the work is done
// every time.
TEST(WorkerThreads, CrowdedProcessorsLeaveTheWorkToTheCallingThread) {
    std::mutex lock;
    bool crowded = true;
    int64_t running = 0, waiting = 0;
    WorkerThreads threads(4, WorkerThreads::startThread, [&](int64_t& run, int64_t& wait) {
        std::lock_guard<std::mutex> guard(lock);
        running += crowded ? 1000000 : 4000000000;
        if (crowded) waiting += 1000000;
        run = running;
        wait = waiting;
        return true;
    });
    const WorkerPool pool = threads.pool();
    // Readings come a few milliseconds apart at most: the first starts the watch, the second
    // finds the waits.
    auto countAfterReadings = [&] {
        for (int i = 0; i < 2; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(6));
            (void)workerCount(pool);
        }
        return workerCount(pool);
    };
    EXPECT_EQ(countAfterReadings(), 1);
    Tally alone(12);
    EXPECT_FALSE(startParts(pool, 12, alone)) << "the parts are done at once, by the calling thread";
    EXPECT_TRUE(alone.eachOnce());
    EXPECT_EQ(alone.runs.load(), 1);
    {
        std::lock_guard<std::mutex> guard(lock);
        crowded = false;
    }
    EXPECT_EQ(countAfterReadings(), 4);
    Tally shared(12);
    ASSERT_TRUE(startParts(pool, 12, shared));
    finishParts(pool);
    EXPECT_TRUE(shared.eachOnce());
}

}  // namespace
