/*
 * Makes threads draw in ticket order. A shared counter names the ticket whose turn it is, and
 * tickets that finish early wait in a set until the counter reaches them.
 */
#include "run/DrawOrder.h"

#include <condition_variable>
#include <mutex>
#include <set>

#include "run/ThreadRules.h"

namespace korvane {

namespace {

std::mutex turnMutex;
std::condition_variable turnChanged;
long nextTurn = 0;
std::set<long> finishedOutOfTurn;

thread_local long currentTicket = -1;
thread_local bool currentTicketDone = false;

void finishCurrentTicket() {
    // The section and the ticket both end here, but a number inserted again after its turn would
    // stay at the front of the set and block every later turn.
    if (currentTicket < 0 || currentTicketDone) return;
    currentTicketDone = true;
    {
        std::lock_guard<std::mutex> lock(turnMutex);
        finishedOutOfTurn.insert(currentTicket);
        // If 1 and 2 finish before 0, they stay in the set; once 0 finishes, the loop removes all
        // three and nextTurn becomes 3.
        while (!finishedOutOfTurn.empty() && *finishedOutOfTurn.begin() == nextTurn) {
            finishedOutOfTurn.erase(finishedOutOfTurn.begin());
            ++nextTurn;
        }
    }
    turnChanged.notify_all();
}

}  // namespace

void resetDrawOrder() {
    std::lock_guard<std::mutex> lock(turnMutex);
    nextTurn = 0;
    finishedOutOfTurn.clear();
}

DrawTicket::DrawTicket(long ticket) {
    currentTicket = ticket;
    currentTicketDone = false;
}

DrawTicket::~DrawTicket() {
    finishCurrentTicket();
    currentTicket = -1;
}

RandomDrawSection::RandomDrawSection() {
    checkMayDraw(currentTicket >= 0);
    // A ticket that is done would wait forever for a turn already past.
    if (currentTicket < 0 || currentTicketDone) return;
    std::unique_lock<std::mutex> lock(turnMutex);
    turnChanged.wait(lock, [] { return nextTurn == currentTicket; });
}

RandomDrawSection::~RandomDrawSection() {
    finishCurrentTicket();
}

}  // namespace korvane
