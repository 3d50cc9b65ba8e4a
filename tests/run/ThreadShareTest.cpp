#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "run/Threads.h"

namespace {

using korvane::chooseThreadCount;
using korvane::ThreadShare;
using korvane::usableCores;

// A job that a batch scheduler (or taskset) confines to some cores gets no
// more threads than those cores, whatever the machine has; KORVANE_THREADS
// only lowers the count further. Checked on a thread of its own, confined to
// one core and then to two.
TEST(ThreadCountTest, ThreadsAreCappedByTheCoresTheProcessMayUse) {
    cpu_set_t all;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof all, &all));
    std::vector<int> cores;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) cores.push_back(c);
    ASSERT_FALSE(cores.empty());
    const char* const previous = std::getenv("KORVANE_THREADS");
    const std::string saved = previous != nullptr ? previous : "";
    for (size_t allowed = 1; allowed <= std::min<size_t>(2, cores.size()); ++allowed) {
        std::thread confined([&] {
            cpu_set_t some;
            CPU_ZERO(&some);
            for (size_t c = 0; c < allowed; ++c) CPU_SET(cores[c], &some);
            ASSERT_EQ(0, sched_setaffinity(0, sizeof some, &some));
            const int expected = static_cast<int>(allowed);
            EXPECT_EQ(expected, usableCores());
            unsetenv("KORVANE_THREADS");
            EXPECT_EQ(expected, chooseThreadCount(100, 0));
            EXPECT_EQ(1, chooseThreadCount(1, 0));
            setenv("KORVANE_THREADS", "64", 1);
            EXPECT_EQ(expected, chooseThreadCount(100, 0));
            setenv("KORVANE_THREADS", "1", 1);
            EXPECT_EQ(1, chooseThreadCount(100, 0));
        });
        confined.join();
    }
    if (previous != nullptr)
        setenv("KORVANE_THREADS", saved.c_str(), 1);
    else
        unsetenv("KORVANE_THREADS");
    EXPECT_EQ(static_cast<int>(cores.size()), usableCores());
}

TEST(ThreadShareTest, WithoutAShareTheFixedNumberHolds) {
    EXPECT_EQ(4, ThreadShare::Grant(nullptr, 8, 4).threads());
    EXPECT_EQ(2, ThreadShare::Grant(nullptr, 2, 4).threads());
    EXPECT_EQ(1, ThreadShare::Grant(nullptr, 1, 4).threads());
    EXPECT_EQ(1, ThreadShare::Grant(nullptr, 0, 0).threads());
}

// Fifteen threads, eight fits: the seven idle threads go to seven fits, one
// each, and come back when a grant ends; the fits never hold more than the
// batch has.
TEST(ThreadShareTest, IdleThreadsAreLentUpToAnEqualPart) {
    ThreadShare share(15);
    std::vector<std::unique_ptr<ThreadShare::Running>> fits;
    for (int f = 0; f < 8; ++f) fits.emplace_back(new ThreadShare::Running(share));
    std::vector<std::unique_ptr<ThreadShare::Grant>> grants;
    int held = 0;
    for (int f = 0; f < 8; ++f) {
        grants.emplace_back(new ThreadShare::Grant(&share, 8, 1));
        held += grants.back()->threads();
        EXPECT_EQ(f < 7 ? 2 : 1, grants.back()->threads()) << "grant " << f;
    }
    EXPECT_EQ(15, held);
    grants[2].reset();
    EXPECT_EQ(2, ThreadShare::Grant(&share, 8, 1).threads());
    EXPECT_EQ(1, ThreadShare::Grant(&share, 1, 1).threads());

    // Once the others have ended, the last fit may use the whole batch.
    grants.clear();
    fits.resize(1);
    EXPECT_EQ(15, ThreadShare::Grant(&share, 20, 1).threads());
    EXPECT_EQ(8, ThreadShare::Grant(&share, 8, 1).threads());
}

TEST(ThreadShareTest, TwoFitsShareTheIdleThreads) {
    ThreadShare share(15);
    ThreadShare::Running first(share);
    ThreadShare::Running second(share);
    ThreadShare::Grant a(&share, 16, 1);
    ThreadShare::Grant b(&share, 16, 1);
    EXPECT_EQ(8, a.threads());
    EXPECT_EQ(7, b.threads());
}

// The promise under concurrent calls: fits start and end and take grants on
// sixteen threads at once; every grant was decided on one instant's use, at
// which the fits and all threads lent fit in the batch, and when all is over
// nothing stays counted. Guards the share that read its fits and its lent
// threads separately, so that a fit starting in between went uncounted.
TEST(ThreadShareTest, TheBatchIsNeverOverlentUnderConcurrentCalls) {
    const int total = 6;
    ThreadShare share(total);
    std::atomic<long> violations(0), lentAtOnce(0), grantsWithMore(0);
    std::vector<std::thread> fits;
    for (int t = 0; t < 16; ++t) {
        fits.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                ThreadShare::Running running(share);
                ThreadShare::Grant grant(&share, 1 + (t + i) % 8, 1);
                if (grant.threads() == 1) continue;
                ++grantsWithMore;
                const ThreadShare::Use decided = grant.decidedOn();
                if (std::max(1, decided.fits) + decided.lent > total) ++violations;
                const ThreadShare::Use now = share.use();
                if (now.lent > total - 1) ++lentAtOnce;
            }
        });
    }
    for (std::thread& fit : fits) fit.join();
    EXPECT_EQ(0, violations.load()) << "grants decided past the batch of " << total;
    EXPECT_EQ(0, lentAtOnce.load()) << "moments with more lent than the batch leaves";
    EXPECT_GT(grantsWithMore.load(), 0);
    EXPECT_EQ(0, share.use().fits);
    EXPECT_EQ(0, share.use().lent);
}

}  // namespace
