// Worker threads over std::thread: parts taken from one counter, waits that spin a while and
// then sleep on a condition variable, and no more threads counted than the processors other
// programs leave free.
#include "platform/threads/worker_threads.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>

#if defined(__linux__)
#include <fcntl.h>
#include <unistd.h>
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#endif

namespace {

// A waiting thread keeps checking for this long before it sleeps. A frame hands out work several
// times with under a millisecond between, and waking a sleeping thread can take a tenth of a
// millisecond on a virtual machine, longer than the work; a frame shown every 16 ms still lets
// the threads sleep between frames.
constexpr int64_t spinNanoseconds = 1000000;
// Checks of the clock are spread out: one every this many looks at the condition.
constexpr int checksPerClockRead = 16;
// The company watch gets a reading at most this often: a reading is a system call.
constexpr int64_t lookIntervalNanoseconds = 4000000;

int64_t nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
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
bool WorkerThreads::spinUntil(Done done) {
    const int64_t start = nowNanoseconds();
    for (int check = 1;; ++check) {
        if (done()) return true;
        pauseBetweenLooks();
        if (check % checksPerClockRead == 0 && nowNanoseconds() - start >= spinNanoseconds) return false;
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

// Linux tells how many threads of the machine are ready to run, this one included, as the fourth
// field's first number in /proc/loadavg ("0.50 0.40 0.30 3/456 789"). The file is opened once and
// read with one call.
void WorkerThreads::readSystemCount() {
#if defined(__linux__)
    countFile_ = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
#endif
    readRunnable_ = [this](int32_t& runnable) {
#if defined(__linux__)
        char text[128];
        const ssize_t got = countFile_ < 0 ? -1 : pread(countFile_, text, sizeof text - 1, 0);
        if (got <= 0) return false;
        text[got] = '\0';
        const char* field = text;
        for (int spaces = 0; spaces < 3 && field != nullptr; ++spaces) field = std::strchr(field + 1, ' ');
        if (field == nullptr) return false;
        char* end = nullptr;
        runnable = static_cast<int32_t>(std::strtol(field, &end, 10));
        return *end == '/';
#else
        (void)runnable;
        return false;
#endif
    };
}

WorkerThreads::WorkerThreads(int32_t count, const ThreadFactory& makeThread, RunnableReader readRunnable)
    : asked_(count < 1 ? 1 : count > maxWorkers ? maxWorkers : count),
      readRunnable_(std::move(readRunnable)),
      processors_(std::max(1u, std::thread::hardware_concurrency())),
      drawingThread_(std::this_thread::get_id()) {
    if (!readRunnable_ && asked_ > 1) readSystemCount();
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
    for (std::thread& t : threads_) t.join();
#if defined(__linux__)
    if (countFile_ >= 0) close(countFile_);
#endif
}

WorkerPool WorkerThreads::pool() {
    return {count_,          &WorkerThreads::run,        this,          &WorkerThreads::start,
            &WorkerThreads::finish, &WorkerThreads::threadsNow, &nowNanoseconds};
}

void WorkerThreads::publish(WorkerJob job, void* context, int32_t parts) {
    job_ = job;
    context_ = context;
    done_.store(0, std::memory_order_relaxed);
    claim_.store(static_cast<uint64_t>(parts) << 32, std::memory_order_release);
    generation_.fetch_add(1);
    wake(jobSignal_, jobSleepers_);
}

bool WorkerThreads::take(int32_t& first, int32_t& end, int32_t& parts, int32_t run) {
    // One add, whoever else is taking: a run that starts past the last part takes nothing.
    const uint64_t word = claim_.fetch_add(static_cast<uint64_t>(run), std::memory_order_acq_rel);
    parts = static_cast<int32_t>(word >> 32);
    const int32_t next = static_cast<int32_t>(word & 0xFFFFFFFFu);
    if (next >= parts) return false;
    first = next;
    end = std::min(next + run, parts);
    return true;
}

void WorkerThreads::takeParts() {
    // Half an even share of the parts for each thread at first; twice as many each time no other
    // thread has taken any since, so that a caller alone takes a few long runs.
    const int32_t parts = static_cast<int32_t>(claim_.load(std::memory_order_relaxed) >> 32);
    int32_t run = std::max(1, parts / (2 * count_));
    int32_t first = 0, end = 0, total = 0;
    while (take(first, end, total, run)) {
        job_(context_, first, end);
        if (done_.fetch_add(end - first) + (end - first) == total) wake(doneSignal_, doneSleepers_);
        if (static_cast<int32_t>(claim_.load(std::memory_order_relaxed) & 0xFFFFFFFFu) == end) run *= 2;
    }
}

void WorkerThreads::helpWithParts() {
    int32_t first = 0, end = 0, parts = 0;
    while (take(first, end, parts, 1)) {
        job_(context_, first, end);
        if (done_.fetch_add(end - first) + (end - first) == parts) wake(doneSignal_, doneSleepers_);
    }
}

void WorkerThreads::awaitParts() {
    const int32_t parts = static_cast<int32_t>(claim_.load(std::memory_order_relaxed) >> 32);
    auto done = [&] { return done_.load() == parts; };
    if (!spinUntil(done)) sleepUntil(done, doneSignal_, doneSleepers_);
}

void WorkerThreads::lookAtCompany() {
    // The drawing thread's own readings only: it is the one running when they are taken.
    if (std::this_thread::get_id() != drawingThread_) return;
    const int64_t now = nowNanoseconds();
    if (now - lastLook_ < lookIntervalNanoseconds) return;
    lastLook_ = now;
    int32_t runnable = 0;
    if (!readRunnable_ || !readRunnable_(runnable)) return;
    // The pool's own: this thread and the others not asleep (spinning for work or working).
    const int32_t own = count_ - jobSleepers_.load(std::memory_order_relaxed);
    company_.note(runnable - own, processors_, count_);
}

int32_t WorkerThreads::threadsNow(void* self) {
    auto& threads = *static_cast<WorkerThreads*>(self);
    // While a started job runs the calling thread does all other work alone: cut it for one.
    if (threads.count_ == 1 || threads.started_) return 1;
    threads.lookAtCompany();
    return threads.company_.worth(threads.count_);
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
    auto newJob = [&] { return generation_.load() != seen; };
    for (;;) {
        if (!spinUntil(newJob)) sleepUntil(newJob, jobSignal_, jobSleepers_);
        seen = generation_.load();
        if (stop_.load()) return;
        helpWithParts();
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
