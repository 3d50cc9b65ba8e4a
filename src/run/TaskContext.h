#ifndef KORVANE_RUN_TASKCONTEXT_H
#define KORVANE_RUN_TASKCONTEXT_H

#include <ios>
#include <sstream>
#include <string>

#include "run/Console.h"
#include "run/DrawOrder.h"

namespace korvane {

// The number format of standard output that the caller of a batch had.
struct NumberFormat {
    std::ios_base::fmtflags flags;
    std::streamsize precision;
    static NumberFormat of(const std::ostream& out) { return {out.flags(), out.precision()}; }
    void applyTo(std::ostream& out) const {
        out.flags(flags);
        out.precision(precision);
    }
};

// What a task of an ordered batch runs with, while this lives on its thread:
// its console sink (a buffer that starts in the caller's number format, so
// the task prints as it would on standard output), its draw ticket (its
// place in the order of draws) and, through ThreadShare (set up by its
// batch of fits), its thread grants. After delivery the caller re-applies
// the number format the task left its stream in (useTraceNumberFormat).
class TaskContext {
public:
    TaskContext(long index, const NumberFormat& format)
        : capture(withFormat(format)), ticket(index) {}
    TaskContext(const TaskContext&) = delete;
    TaskContext& operator=(const TaskContext&) = delete;

    std::string output() const { return buffer.str(); }

private:
    std::ostream& withFormat(const NumberFormat& format) {
        format.applyTo(buffer);
        return buffer;
    }
    std::ostringstream buffer;
    ConsoleCapture capture;
    DrawTicket ticket;
};

}  // namespace korvane

#endif
