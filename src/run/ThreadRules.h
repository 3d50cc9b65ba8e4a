#ifndef KORVANE_RUN_THREADRULES_H
#define KORVANE_RUN_THREADRULES_H

// The rules that let the pool run work on any thread without changing a byte
// of output, checked in debug builds (where NDEBUG is not defined), where a
// broken rule throws std::logic_error:
// - a helper piece (runPieces) neither prints to the console nor draws random
//   numbers, since its order against the other pieces is not fixed;
// - random numbers are drawn on a thread that holds a draw ticket (a task of
//   an ordered batch) or on the process's first thread, the one free drawer:
//   it runs the single-threaded program and draws the bootstrap samples;
// - work marked as drawing nothing (a refit that runs while the samples are
//   still drawn) draws nothing: its draws would fall among the samples'.
namespace korvane {

// Marks the calling thread, while it lives, as running a helper piece.
class HelperPieceMark {
public:
    HelperPieceMark();
    ~HelperPieceMark();
    HelperPieceMark(const HelperPieceMark&) = delete;
    HelperPieceMark& operator=(const HelperPieceMark&) = delete;

private:
    bool previous;
};

// Marks the calling thread, while it lives, as running work that must not
// draw; `why` says why, for the message.
class NoDrawsMark {
public:
    explicit NoDrawsMark(const char* why);
    ~NoDrawsMark();
    NoDrawsMark(const NoDrawsMark&) = delete;
    NoDrawsMark& operator=(const NoDrawsMark&) = delete;

private:
    const char* previous;
};

// Checked before printing to the console and before drawing, in debug builds.
void checkMayPrint();
void checkMayDraw(bool holdsTicket);

}  // namespace korvane

#endif
