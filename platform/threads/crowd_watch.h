// Whether the processors are wanted elsewhere, judged from how long the drawing thread waits
// for one while it is ready to run.
#pragma once

#include <algorithm>
#include <cstdint>

// Fed readings of one thread's time on a processor and time ready but waiting for one (both
// only ever growing, in nanoseconds, as the system counts them). Crowded when the thread waited
// for more than a fifth of the time it wanted a processor between two readings; calm again once
// it has waited for under a thirtieth of it through a stretch of readings in a row: a tenth of a
// second at first, twice as long each time the crowd comes back within a second of the thread's
// wanted time after, up to 3.2 s, and a tenth again once it has stayed away for two.
//
// On a machine whose processors are all busy, a worker the system puts aside in the middle of a
// part holds the frame up for a whole time slice, and threads spinning for work take processor
// time from the drawing thread itself: every frame drawn by the calling thread alone is then
// faster than shared out. Sleeping threads make no one wait, so a drawing thread that keeps
// waiting while alone has company on every processor. One that stops waiting may only have found
// a processor of its own among them: sharing out again brings the waits back at once, and the
// longer stretch keeps such tries rare.
class CrowdWatch {
public:
    static constexpr int64_t shortestCalm = 100000000;
    static constexpr int64_t longestCalm = 3200000000;
    static constexpr int64_t relapseNanoseconds = 1000000000;
    static constexpr int64_t forgetNanoseconds = 2000000000;

    // Takes the thread's totals; says whether the processors are crowded now.
    bool note(int64_t running, int64_t waiting) {
        if (!started_) {
            started_ = true;
        } else {
            const int64_t ran = running - running_;
            const int64_t waited = waiting - waiting_;
            const int64_t wanted = ran + waited;
            if (wanted > 0) {
                if (!crowded_) {
                    crowded_ = 5 * waited > wanted;
                    sinceCalm_ += wanted;
                    if (crowded_) {
                        calmNeeded_ = sinceCalm_ <= relapseNanoseconds ? std::min(2 * calmNeeded_, longestCalm)
                                                                       : calmNeeded_;
                        calm_ = 0;
                    } else if (sinceCalm_ >= forgetNanoseconds) {
                        calmNeeded_ = shortestCalm;
                    }
                } else if (30 * waited < wanted) {
                    calm_ += wanted;
                    if (calm_ >= calmNeeded_) {
                        crowded_ = false;
                        sinceCalm_ = 0;
                    }
                } else {
                    calm_ = 0;
                }
            }
        }
        running_ = running;
        waiting_ = waiting;
        return crowded_;
    }
    bool crowded() const { return crowded_; }

private:
    bool started_ = false;
    bool crowded_ = false;
    int64_t running_ = 0;
    int64_t waiting_ = 0;
    int64_t calm_ = 0;                     // wanted time in calm readings in a row, while crowded
    int64_t calmNeeded_ = shortestCalm;    // of it, to be calm again
    int64_t sinceCalm_ = forgetNanoseconds;  // wanted time since calm again
};
