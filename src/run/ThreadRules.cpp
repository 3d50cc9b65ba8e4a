/*
 * Keeps two marks for each thread, set and put back by scoped objects, and tests them when the
 * thread is about to print or draw. The marks are set in every build, but under NDEBUG the tests
 * compile to nothing. A mark is seen only on the thread that made it, so it must be destroyed
 * there, inner marks before outer ones.
 */
#include "run/ThreadRules.h"

#include <stdexcept>
#include <string>
#include <thread>

namespace korvane {

namespace {

thread_local bool inHelperPiece = false;
thread_local const char* mustNotDraw = nullptr;

#ifndef NDEBUG
// Made while the static objects are, which happens on the process's first
// thread, before main.
const std::thread::id firstThread = std::this_thread::get_id();

[[noreturn]] void broken(const std::string& rule) {
    throw std::logic_error(rule);
}
#endif

}  // namespace

HelperPieceMark::HelperPieceMark() : previous(inHelperPiece) {
    inHelperPiece = true;
}

HelperPieceMark::~HelperPieceMark() {
    inHelperPiece = previous;
}

// Only the pointer is kept, so the text must outlive the mark.
NoDrawsMark::NoDrawsMark(const char* why) : previous(mustNotDraw) {
    mustNotDraw = why;
}

NoDrawsMark::~NoDrawsMark() {
    mustNotDraw = previous;
}

void checkMayPrint() {
#ifndef NDEBUG
    if (inHelperPiece)
        broken(
            "a helper piece printed; pieces run on any thread in any order, so they print "
            "nothing");
#endif
}

void checkMayDraw(bool holdsTicket) {
#ifndef NDEBUG
    if (inHelperPiece)
        broken(
            "a helper piece drew random numbers; pieces run on any thread in any order, so "
            "they draw nothing");
    // Tested before the ticket, so holding one does not excuse marked work.
    if (mustNotDraw != nullptr) broken(std::string("random numbers were drawn by ") + mustNotDraw);
    if (!holdsTicket && std::this_thread::get_id() != firstThread)
        broken(
            "random numbers were drawn on a thread without a draw ticket; only the first "
            "thread draws without one");
#else
    (void)holdsTicket;
#endif
}

}  // namespace korvane
