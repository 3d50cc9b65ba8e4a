// The rules that keep output independent of threads fail loudly in debug
// builds: a helper piece that prints or draws, a draw on a thread without a
// ticket, and a draw in work marked as drawing nothing.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "run/Console.h"
#include "run/DrawOrder.h"
#include "run/ThreadRules.h"
#include "run/WorkerPool.h"

namespace {

using korvane::RandomDrawSection;

// The error a call throws on another thread, "" when none.
template <class F>
std::string errorOnThread(F call) {
    std::string error;
    std::thread([&] {
        try {
            call();
        } catch (const std::logic_error& e) {
            error = e.what();
        }
    }).join();
    return error;
}

TEST(ThreadRulesTest, BrokenRulesThrowInDebugBuilds) {
#ifdef NDEBUG
    GTEST_SKIP() << "the rules are checked in debug builds";
#else
    // A helper piece is the piece of a worker; piece 0 runs on the caller.
    auto piecesThat = [](void (*act)()) {
        return errorOnThread([act] {
            korvane::runPieces(8, [act](int piece) {
                if (piece == 0) return;
                korvane::HelperPieceMark mark;  // as a worker runs it
                act();
            });
        });
    };
    EXPECT_NE(std::string::npos,
              piecesThat([] { korvane::console() << ""; }).find("helper piece printed"));
    EXPECT_NE(std::string::npos,
              piecesThat([] { RandomDrawSection draws; }).find("helper piece drew"));
    EXPECT_NE(std::string::npos,
              errorOnThread([] { RandomDrawSection draws; }).find("without a draw ticket"));
    EXPECT_NE(std::string::npos, errorOnThread([] {
                                     korvane::NoDrawsMark mark("a test that draws nothing");
                                     korvane::DrawTicket ticket(0);
                                     RandomDrawSection draws;
                                 }).find("a test that draws nothing"));
    // Allowed: a draw with a ticket, and one on the first thread.
    EXPECT_EQ("", errorOnThread([] {
                  korvane::resetDrawOrder();
                  korvane::DrawTicket ticket(0);
                  RandomDrawSection draws;
              }));
    RandomDrawSection onTheFirstThread;
#endif
}

}  // namespace
