#ifndef KORVANE_RUN_DRAWORDER_H
#define KORVANE_RUN_DRAWORDER_H

namespace korvane {

// Runs that go on in parallel draw from the one process-wide random
// generator. To give every run the numbers it gets when the runs follow one
// another, each run holds a ticket (its position in the sequence) and makes
// all of its draws in one section, which opens only when every earlier run
// has made its draws or has ended without drawing. Only the process's first
// thread draws without a ticket (the single-threaded program, the drawing of
// bootstrap samples); a draw without one elsewhere could fall anywhere in the
// sequence, and debug builds stop it (run/ThreadRules.h).

// Starts a new sequence of tickets, the first of which is 0.
void resetDrawOrder();

// Gives the calling thread a ticket for one run; at destruction the run is
// over and its turn passes on if it has not drawn.
class DrawTicket {
public:
    explicit DrawTicket(long ticket);
    ~DrawTicket();
    DrawTicket(const DrawTicket&) = delete;
    DrawTicket& operator=(const DrawTicket&) = delete;
};

// Brackets the random draws of one run: waits for the run's turn, and passes
// the turn on at the end. A run has at most one such section.
class RandomDrawSection {
public:
    RandomDrawSection();
    ~RandomDrawSection();
    RandomDrawSection(const RandomDrawSection&) = delete;
    RandomDrawSection& operator=(const RandomDrawSection&) = delete;
};

}  // namespace korvane

#endif
