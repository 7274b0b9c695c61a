// Worker threads over std::thread: parts taken from one counter, waits that spin a while and
// then sleep on a condition variable, threads that sit jobs out while the system puts them aside.
#include "platform/threads/worker_threads.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <time.h>

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#endif

namespace {

// A waiting thread keeps checking for this long before it sleeps. A frame hands out work several
// times with under a millisecond between, and waking a sleeping thread can take a tenth of a
// millisecond on a virtual machine, longer than the work; a frame shown every 16 ms still lets
// the threads sleep between frames.
constexpr int64_t spinNanoseconds = 1000000;
// A thread put aside lately looks only this long: spinning, it uses up its share of a processor
// that other programs want too and is then put aside in the middle of a part while the frame
// waits for it; a thread that mostly sleeps is the one the system runs first when it is woken.
constexpr int64_t wantedSpinNanoseconds = 20000;
// Two looks at the clock this far apart mean the thread was put aside in between.
constexpr int64_t putAsideNanoseconds = 200000;
// A thread put aside in the middle of a part held the frame up, and one put aside while it
// waited is where that happens next: it sits the jobs out for a while, so that it holds nothing
// while the processors are wanted elsewhere; first briefly, twice as long each time it is put
// aside again soon after, and briefly again once it has gone a second without.
constexpr int64_t shortestSitOut = 16000000;
constexpr int64_t longestSitOut = 512000000;
constexpr int64_t forgiveNanoseconds = 1000000000;
// Checks of the clock are spread out: one every this many looks at the condition.
constexpr int checksPerClockRead = 16;

int64_t nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The processor time this thread has had, where the system keeps it finely enough; elsewhere
// the wall clock's time, so that a thread is never found put aside.
int64_t threadNanoseconds(int64_t wall) {
#if defined(__linux__)
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0) return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
#endif
    return wall;
}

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
bool WorkerThreads::spinUntil(Done done, int64_t spinLimit, bool& putAside) {
    const int64_t start = nowNanoseconds();
    int64_t last = start;
    for (int check = 1;; ++check) {
        if (done()) return true;
        pauseBetweenLooks();
        if (check % checksPerClockRead != 0) continue;
        const int64_t now = nowNanoseconds();
        if (now - last > putAsideNanoseconds) putAside = true;
        last = now;
        if (now - start >= spinLimit) return false;
    }
}

// Counting itself among the sleepers before it looks at the condition, and the waker changing
// the condition before it looks at the sleepers, no wake-up is lost: one of the two sees the other.
template <typename Done>
void WorkerThreads::sleepUntil(Done done, std::condition_variable& signal, std::atomic<int32_t>& sleepers) {
    std::unique_lock<std::mutex> lock(sleepLock_);
    sleepers.fetch_add(1);
    signal.wait(lock, done);
    sleepers.fetch_sub(1);
}

// Wakes every sleeper of the signal, in one call. Taking the lock orders the change before the
// sleeper's next look at it. Only the calling thread sleeps on the done signal; on the job signal
// threads that woke one another in turn, each as it found parts left, made a job wait for a
// wake-up after a wake-up (a whole run with 15 threads took 1.46 times the pool before this one
// on a quiet machine, 1.33 with one call; and with every processor busy 2000 frames took 1.0 to
// 1.3 times one worker's time, 0.7 to 1.0 with one call).
void WorkerThreads::wake(std::condition_variable& signal, const std::atomic<int32_t>& sleepers) {
    if (sleepers.load() == 0) return;
    { std::lock_guard<std::mutex> lock(sleepLock_); }
    signal.notify_all();
}

std::thread WorkerThreads::startThread(std::function<void()> body) { return std::thread(std::move(body)); }

WorkerThreads::WorkerThreads(int32_t count, const ThreadFactory& makeThread)
    : asked_(count < 1 ? 1 : count > maxWorkers ? maxWorkers : count) {
    threads_.reserve(static_cast<size_t>(asked_ - 1));
    for (int32_t w = 1; w < asked_; ++w) {
        try {
            threads_.push_back(makeThread([this] { serve(); }));
        } catch (const std::system_error& error) {
            startFailure_ = error.what();
            break;
        }
    }
    count_ = 1 + static_cast<int32_t>(threads_.size());
}

WorkerThreads::~WorkerThreads() {
    stop_.store(true);
    generation_.fetch_add(1);
    { std::lock_guard<std::mutex> lock(sleepLock_); }
    jobSignal_.notify_all();
    asideSignal_.notify_all();
    for (std::thread& t : threads_) t.join();
}

WorkerPool WorkerThreads::pool() {
    return {count_, &WorkerThreads::run, this, &WorkerThreads::start, &WorkerThreads::finish};
}

void WorkerThreads::publish(WorkerJob job, void* context, int32_t parts) {
    job_ = job;
    context_ = context;
    done_.store(0, std::memory_order_relaxed);
    claim_.store(static_cast<uint64_t>(parts) << 32, std::memory_order_release);
    generation_.fetch_add(1);
    wake(jobSignal_, jobSleepers_);
}

bool WorkerThreads::take(int32_t& first, int32_t& end, int32_t& parts, bool one) {
    uint64_t word = claim_.load(std::memory_order_acquire);
    for (;;) {
        parts = static_cast<int32_t>(word >> 32);
        const int32_t next = static_cast<int32_t>(word & 0xFFFFFFFFu);
        if (next >= parts) return false;
        // Half an even share of what is left for each thread about, so that those who finish
        // first take more; a thread alone takes a few long runs.
        const int32_t takers =
            1 + spinning_.load(std::memory_order_relaxed) + working_.load(std::memory_order_relaxed);
        const int32_t run = one ? 1 : std::max(1, (parts - next) / (2 * takers));
        if (claim_.compare_exchange_weak(word, word + static_cast<uint64_t>(run), std::memory_order_acq_rel,
                                         std::memory_order_acquire)) {
            first = next;
            end = next + run;
            return true;
        }
    }
}

void WorkerThreads::takeParts() {
    int32_t first = 0, end = 0, parts = 0;
    while (take(first, end, parts, false)) {
        job_(context_, first, end);
        if (done_.fetch_add(end - first) + (end - first) == parts) wake(doneSignal_, doneSleepers_);
    }
}

bool WorkerThreads::helpWithParts() {
    int32_t first = 0, end = 0, parts = 0;
    bool firstPart = true;
    // The processor time is read once a job and after a part that took long (a system call each
    // time): the time since the last reading bounds the part's from above.
    int64_t processor = 0;
    while (take(first, end, parts, true)) {
        const int64_t wall = nowNanoseconds();
        if (firstPart) {
            processor = threadNanoseconds(wall);
            firstPart = false;
        }
        job_(context_, first, end);
        const int64_t wallAfter = nowNanoseconds();
        bool putAside = false;
        if (wallAfter - wall > putAsideNanoseconds) {
            const int64_t processorAfter = threadNanoseconds(wallAfter);
            putAside = (wallAfter - wall) - (processorAfter - processor) > putAsideNanoseconds;
            processor = processorAfter;
        }
        if (done_.fetch_add(end - first) + (end - first) == parts) wake(doneSignal_, doneSleepers_);
        if (putAside) return true;
    }
    return false;
}

void WorkerThreads::awaitParts() {
    const int32_t parts = static_cast<int32_t>(claim_.load(std::memory_order_relaxed) >> 32);
    auto done = [&] { return done_.load() == parts; };
    bool putAside = false;
    if (!spinUntil(done, spinNanoseconds, putAside)) sleepUntil(done, doneSignal_, doneSleepers_);
}

void WorkerThreads::run(void* self, WorkerJob job, void* context, int32_t parts) {
    auto& threads = *static_cast<WorkerThreads*>(self);
    if (threads.started_ || threads.count_ == 1) {
        job(context, 0, parts);
        return;
    }
    threads.publish(job, context, parts);
    threads.takeParts();
    threads.awaitParts();
}

void WorkerThreads::start(void* self, WorkerJob job, void* context, int32_t parts) {
    auto& threads = *static_cast<WorkerThreads*>(self);
    threads.publish(job, context, parts);
    threads.started_ = true;
}

void WorkerThreads::finish(void* self) {
    auto& threads = *static_cast<WorkerThreads*>(self);
    threads.takeParts();
    threads.awaitParts();
    threads.started_ = false;
}

void WorkerThreads::serve() {
    uint32_t seen = 0;
    int64_t asideUntil = 0;
    int64_t sitOut = shortestSitOut;
    int64_t lastPutAside = 0;
    auto newJob = [&] { return generation_.load() != seen; };
    for (;;) {
        if (asideUntil != 0) {
            // Sitting out: asleep, and not among the threads a new job wakes.
            std::unique_lock<std::mutex> lock(sleepLock_);
            const auto until = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(asideUntil));
            asideSignal_.wait_until(lock, until, [&] { return stop_.load(); });
            asideUntil = 0;
        }
        bool putAside = false;
        spinning_.fetch_add(1, std::memory_order_relaxed);
        const bool wanted = lastPutAside != 0 && nowNanoseconds() - lastPutAside < forgiveNanoseconds;
        const bool spun = spinUntil(newJob, wanted ? wantedSpinNanoseconds : spinNanoseconds, putAside);
        spinning_.fetch_sub(1, std::memory_order_relaxed);
        if (!spun) sleepUntil(newJob, jobSignal_, jobSleepers_);
        seen = generation_.load();
        if (stop_.load()) return;
        working_.fetch_add(1, std::memory_order_relaxed);
        const bool putAsideInPart = !putAside && helpWithParts();
        working_.fetch_sub(1, std::memory_order_relaxed);
        if (putAside || putAsideInPart) {
            const int64_t now = nowNanoseconds();
            sitOut = now - lastPutAside > forgiveNanoseconds ? shortestSitOut : std::min(2 * sitOut, longestSitOut);
            lastPutAside = now;
            asideUntil = now + sitOut;
        }
    }
}

std::string threadsNotStarted(const WorkerThreads& threads) {
    if (threads.startFailure().empty()) return {};
    const std::string why = " (" + threads.startFailure() + ")";
    if (threads.count() == 1) return "drawing with one thread: no other thread could be started" + why;
    return "drawing with " + std::to_string(threads.count()) + " threads of " + std::to_string(threads.asked()) +
           ": no more could be started" + why;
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
