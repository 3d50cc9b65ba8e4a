#include "summary/TauRowScan.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

#include "summary/TextFields.h"

namespace korvane {

namespace {

// The automaton's states. SEP: at the start of a line or after a tab, no
// field begun; TRAIL: blanks after a number. The others are the parts of a
// class probability in the engine's notation: 0 or 1, then a point and
// digits (only zeros after 1). Every number the automaton takes is one the
// slow check takes too; any other form (a sign, an exponent, another digit
// before the point, a word) goes to the slow check, which decides.
enum State : uint8_t {
    SEP,
    TRAIL,
    PLUS,      // a plus sign
    DOT0,      // a point without a digit before it
    ZERO,      // 0
    ONE,       // 1
    FRAC,      // a point after 0, or digits after such a point
    ONE_FRAC,  // a point after 1, or zeros after it
    SKIP,      // in a line that the slow check has taken: to its end
    DEAD,      // a lane stopped at a bad line: it stays there and sends no event
    STATE_COUNT,
    // Not states: what the scanning loop acts on.
    LINE_END = 0x40,  // a newline ending a line that the automaton took
    SKIPPED_END,      // the newline ending a line that the slow check took
    SLOW,             // a line that the slow check must look at
};
const uint8_t FIELD_STARTS = 0x80;  // flag of a table entry: a field begins here
const uint8_t STATE_BITS = 0x7f;

using Table = std::array<uint8_t, STATE_COUNT * 256>;

Table buildTable() {
    Table table;
    table.fill(SLOW);
    const auto set = [&table](int state, unsigned char c, uint8_t entry) {
        table[static_cast<size_t>(state) * 256 + c] = entry;
    };
    const auto forDigits = [&](int state, uint8_t entry) {
        for (unsigned char c = '0'; c <= '9'; ++c) set(state, c, entry);
    };
    // The end of a field after a whole number.
    const auto ends = [&](int state) {
        set(state, '\t', SEP);
        set(state, ' ', TRAIL);
        set(state, '\r', TRAIL);
        set(state, '\n', LINE_END);
    };
    // What may begin a number, after a sign or at the start of a field.
    const auto begins = [&](int state, uint8_t flag) {
        set(state, '0', static_cast<uint8_t>(ZERO | flag));
        set(state, '1', static_cast<uint8_t>(ONE | flag));
        set(state, '.', static_cast<uint8_t>(DOT0 | flag));
    };
    set(SEP, '\t', SEP);
    set(SEP, ' ', SEP);
    set(SEP, '\r', SEP);
    set(SEP, '\n', LINE_END);
    begins(SEP, FIELD_STARTS);
    set(SEP, '+', PLUS | FIELD_STARTS);
    set(TRAIL, '\t', SEP);
    set(TRAIL, ' ', TRAIL);
    set(TRAIL, '\r', TRAIL);
    set(TRAIL, '\n', LINE_END);
    begins(PLUS, 0);
    forDigits(DOT0, FRAC);
    set(ZERO, '.', FRAC);
    ends(ZERO);
    set(ONE, '.', ONE_FRAC);
    ends(ONE);
    forDigits(FRAC, FRAC);
    ends(FRAC);
    set(ONE_FRAC, '0', ONE_FRAC);
    ends(ONE_FRAC);
    for (int c = 0; c < 256; ++c) {
        set(SKIP, static_cast<unsigned char>(c), SKIP);
        set(DEAD, static_cast<unsigned char>(c), DEAD);
    }
    set(SKIP, '\n', SKIPPED_END);
    return table;
}

const Table& theTable() {
    static const Table table = buildTable();
    return table;
}

enum class LineKind { Row, Blank, Bad };

// The slow check of one line, field by field, with the words of the
// line-by-line reader; problem is set for a bad line.
LineKind checkLine(const std::string& line, size_t numOfClasses, std::string& problem) {
    const std::vector<std::string> fields = splitFields(line);
    if (fields.empty()) return LineKind::Blank;
    if (fields.size() != numOfClasses) {
        problem = tauRowWidthProblem(fields.size(), numOfClasses);
        return LineKind::Bad;
    }
    double value = 0.0;
    for (size_t k = 0; k < fields.size(); ++k)
        if (!parseTauValue(fields[k], value)) {
            problem = tauValueProblem(k, fields[k]);
            return LineKind::Bad;
        }
    return LineKind::Row;
}

// The decimals to which a number is written: the digits after its point,
// less its exponent (0 to 20).
int writtenDecimals(const std::string& text) {
    int decimals = 0;
    size_t i = text.find('.');
    if (i != std::string::npos)
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++decimals;
    const size_t e = text.find_first_of("eE");
    if (e != std::string::npos) decimals -= std::atoi(text.c_str() + e + 1);
    return std::max(0, std::min(20, decimals));
}

// The line that begins at offset, without its newline and one carriage
// return before it.
std::string lineAt(const ByteFile& file, uint64_t offset) {
    std::string line;
    char piece[64 * 1024];
    for (;;) {
        const size_t got = file.readAt(offset, piece, sizeof piece);
        const void* newline = std::memchr(piece, '\n', got);
        if (newline != nullptr) {
            line.append(piece, static_cast<size_t>(static_cast<const char*>(newline) - piece));
            break;
        }
        line.append(piece, got);
        if (got < sizeof piece) break;
        offset += got;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// What one lane of the scan holds: its lines (up to the bad one), rows, its
// last row (its line and offset), first blank line, whether any line has
// fields, and the first bad line (lines counted from 0 at the lane's start).
struct LaneResult {
    uint64_t lines = 0;
    uint64_t rows = 0;
    uint64_t lastRowLine = 0;
    uint64_t lastRowStart = 0;
    bool hasBlank = false;
    uint64_t firstBlank = 0;
    bool hasFields = false;
    bool bad = false;
    uint64_t badLine = 0;
    std::string problem;
};

// The lines that begin in one range [begin, end) of the rows, which starts
// at a line start and ends after a newline or at the end of the file. The
// automaton's next state hangs on the last one, so one thread scans several
// lanes at once, a byte of each in turn, to keep its core busy.
class Lane {
public:
    static constexpr size_t BLOCK = 256 << 10;

    Lane(const ByteFile& file, size_t numOfClasses, uint64_t begin, uint64_t end)
        : file_(file),
          table_(theTable()),
          numOfClasses_(numOfClasses),
          end_(end),
          lineStart_(begin),
          next_(begin) {}

    // Reads the next block; false when the lane is done (its range read, or
    // a bad line met), after the last line of the range is taken.
    bool refill() {
        position_ = next_;
        got_ = 0;
        if (stopped_ || position_ >= end_) return finish();
        const size_t want = static_cast<size_t>(std::min<uint64_t>(BLOCK, end_ - position_));
        if (block_.size() < want) block_.resize(want);
        got_ = file_.readAt(position_, block_.data(), want);
        if (got_ == 0) return finish();  // the file is shorter than it was (changed while read)
        next_ = position_ + got_;
        return true;
    }
    const unsigned char* bytes() const {
        return reinterpret_cast<const unsigned char*>(block_.data());
    }
    size_t size() const { return got_; }

    // The state and field count, held by the scanning loop between events.
    uint8_t state = SEP;
    uint64_t fields = 0;

    // Byte i of the block put the automaton in a state above LINE_END.
    void event(size_t i) {
        if (state == SLOW) {
            if (!slowLine()) return stop();
            // The rest of the line is the slow check's, unless the byte that
            // sent it there ended the line.
            if (bytes()[i] != '\n') {
                state = SKIP;
                return;
            }
        } else if (state == LINE_END && !lineEnded()) {
            return stop();
        }
        lineStart_ = position_ + i + 1;
        state = SEP;
        fields = 0;
    }

    const LaneResult& result() const { return result_; }

private:
    // A lane stopped at a bad line runs on with the others to the end of
    // its block, in a state that it does not leave.
    void stop() {
        stopped_ = true;
        state = DEAD;
    }

    bool finish() {
        // A last line without a newline ends at the end of the file.
        if (!stopped_ && position_ > lineStart_ && state != SKIP) {
            state = table_[static_cast<size_t>(state) * 256 + '\n'];
            if (state == LINE_END)
                lineEnded();
            else
                slowLine();
        }
        stopped_ = true;
        return false;
    }

    bool blank() {
        if (!result_.hasBlank) {
            result_.hasBlank = true;
            result_.firstBlank = result_.lines;
        }
        ++result_.lines;
        return true;
    }

    // A line with fields after a blank one is refused (blank lines may only
    // end the file), before the line is checked itself.
    bool blankBefore() {
        if (!result_.hasBlank) return false;
        result_.bad = true;
        result_.badLine = result_.firstBlank;
        result_.problem = kBlankLineBetweenTauRows;
        return true;
    }

    // A row taken: the last one so far.
    void row() {
        result_.lastRowLine = result_.lines;
        result_.lastRowStart = lineStart_;
        ++result_.rows;
        ++result_.lines;
    }

    // A line that the automaton took, with its fields; false when the scan
    // stops at a bad line.
    bool lineEnded() {
        if (stopped_) return false;
        if (fields == 0) return blank();
        if (fields != numOfClasses_) return slowLine();
        result_.hasFields = true;
        if (blankBefore()) return false;
        row();
        return true;
    }

    // The line at lineStart_, checked field by field.
    bool slowLine() {
        if (stopped_) return false;
        std::string problem;
        const LineKind kind = checkLine(lineAt(file_, lineStart_), numOfClasses_, problem);
        if (kind == LineKind::Blank) return blank();
        result_.hasFields = true;
        if (blankBefore()) return false;
        if (kind == LineKind::Bad) {
            result_.bad = true;
            result_.badLine = result_.lines;
            result_.problem = problem;
            return false;
        }
        row();
        return true;
    }

    const ByteFile& file_;
    const Table& table_;
    const size_t numOfClasses_;
    const uint64_t end_;
    LaneResult result_;
    std::vector<char> block_;
    uint64_t lineStart_;
    uint64_t position_ = 0;  // of the block
    uint64_t next_;          // of the next block
    size_t got_ = 0;
    bool stopped_ = false;
};

// The event of a state above LINE_END at byte at of the lane's block (a
// line end, a line for the slow check: rare), out of the scanning loop so
// that the loop keeps its states in registers. Returns the next state; the
// field count starts again from 0 after every event.
__attribute__((noinline)) uint8_t laneEvent(Lane& lane, uint8_t state, uint64_t fields, size_t at) {
    lane.state = state;
    lane.fields = fields;
    lane.event(at);
    return lane.state;
}

#define KORVANE_SCAN_STEP(lane, bytes, at, state, fields)                           \
    do {                                                                            \
        const uint8_t entry = table[static_cast<size_t>(state) * 256 + (bytes)[i]]; \
        state = entry & STATE_BITS;                                                 \
        fields += entry >> 7;                                                       \
        if (__builtin_expect(state >= LINE_END, 0)) {                               \
            state = laneEvent(lane, state, fields, (at) + i);                       \
            fields = 0;                                                             \
        }                                                                           \
    } while (false)

// Runs the automaton over count bytes of one lane's block from at.
void runLane(Lane& lane, const Table& lookup, size_t at, size_t count) {
    const uint8_t* const table = lookup.data();
    uint8_t state = lane.state;
    uint64_t fields = lane.fields;
    const unsigned char* bytes = lane.bytes() + at;
    for (size_t i = 0; i < count; ++i) KORVANE_SCAN_STEP(lane, bytes, at, state, fields);
    lane.state = state;
    lane.fields = fields;
}

// The same for four lanes at once, a byte of each in turn: four chains of
// table lookups that the core runs side by side. Out of line, so that its
// loop gets the registers: inlined into the scan it kept its block pointers
// on the stack and took 5% longer.
__attribute__((noinline)) void runFourLanes(Lane* const* lanes, const Table& lookup,
                                            const size_t* at, size_t count) {
    const uint8_t* const table = lookup.data();
    Lane& a = *lanes[0];
    Lane& b = *lanes[1];
    Lane& c = *lanes[2];
    Lane& d = *lanes[3];
    uint8_t sa = a.state, sb = b.state, sc = c.state, sd = d.state;
    uint64_t fa = a.fields, fb = b.fields, fc = c.fields, fd = d.fields;
    const unsigned char* const ba = a.bytes() + at[0];
    const unsigned char* const bb = b.bytes() + at[1];
    const unsigned char* const bc = c.bytes() + at[2];
    const unsigned char* const bd = d.bytes() + at[3];
    for (size_t i = 0; i < count; ++i) {
        KORVANE_SCAN_STEP(a, ba, at[0], sa, fa);
        KORVANE_SCAN_STEP(b, bb, at[1], sb, fb);
        KORVANE_SCAN_STEP(c, bc, at[2], sc, fc);
        KORVANE_SCAN_STEP(d, bd, at[3], sd, fd);
    }
    a.state = sa, b.state = sb, c.state = sc, d.state = sd;
    a.fields = fa, b.fields = fb, c.fields = fc, d.fields = fd;
}

#undef KORVANE_SCAN_STEP

const size_t LANES_PER_THREAD = 4;

// Scans the lanes to their ends: while all of them have bytes left, all at
// once; the rest one by one.
void scanLanes(std::vector<Lane>& lanes, const Table& table) {
    std::vector<Lane*> open;
    for (Lane& lane : lanes)
        if (lane.refill()) open.push_back(&lane);
    std::vector<size_t> at(open.size(), 0);
    while (open.size() == LANES_PER_THREAD) {
        size_t count = open[0]->size() - at[0];
        for (size_t l = 1; l < open.size(); ++l) count = std::min(count, open[l]->size() - at[l]);
        runFourLanes(open.data(), table, at.data(), count);
        std::vector<Lane*> still;
        std::vector<size_t> stillAt;
        for (size_t l = 0; l < open.size(); ++l) {
            at[l] += count;
            if (at[l] < open[l]->size()) {
                still.push_back(open[l]);
                stillAt.push_back(at[l]);
            } else if (open[l]->refill()) {
                still.push_back(open[l]);
                stillAt.push_back(0);
            }
        }
        open = still;
        at = stillAt;
    }
    for (size_t l = 0; l < open.size(); ++l) {
        size_t from = at[l];
        do {
            runLane(*open[l], table, from, open[l]->size() - from);
            from = 0;
        } while (open[l]->refill());
    }
}

// Below this many bytes a thread is not worth starting, and below LANE a
// lane of its own.
const uint64_t MIN_THREAD_BYTES = 8u << 20;
const uint64_t MIN_LANE_BYTES = 64u << 10;

// The start of the first line that begins at or after offset.
uint64_t lineStartFrom(const ByteFile& file, uint64_t offset, uint64_t end) {
    char piece[64 * 1024];
    uint64_t at = offset - 1;  // the newline before a line start
    while (at < end) {
        const size_t got = file.readAt(at, piece, sizeof piece);
        if (got == 0) break;
        const void* newline = std::memchr(piece, '\n', got);
        if (newline != nullptr)
            return at + static_cast<uint64_t>(static_cast<const char*>(newline) - piece) + 1;
        at += got;
    }
    return end;
}

}  // namespace

unsigned scanThreads() {
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        threads = static_cast<unsigned>(CPU_COUNT(&set));
    if (const char* cap = std::getenv("KORVANE_THREADS")) {
        unsigned long value = 0;
        if (parseUnsigned(cap, value) && value > 0 && value < threads)
            threads = static_cast<unsigned>(value);
    }
    return threads;
}

uint64_t countTauRows(const ByteFile& file, uint64_t offset, uint64_t firstLineNumber,
                      size_t numOfClasses) {
    const uint64_t bytes = std::max(offset, file.size()) - offset;
    const uint64_t threads =
        std::max<uint64_t>(1, std::min<uint64_t>(scanThreads(), bytes / MIN_THREAD_BYTES));
    const uint64_t lanes =
        bytes < LANES_PER_THREAD * MIN_LANE_BYTES ? 1 : threads * LANES_PER_THREAD;
    return countTauRows(file, offset, firstLineNumber, numOfClasses, lanes,
                        static_cast<unsigned>(threads));
}

uint64_t countTauRows(const ByteFile& file, uint64_t offset, uint64_t firstLineNumber,
                      size_t numOfClasses, uint64_t lanes, unsigned threads) {
    const uint64_t end = std::max(offset, file.size());
    const uint64_t bytes = end - offset;
    lanes = std::max<uint64_t>(1, lanes);
    threads = static_cast<unsigned>(std::max<uint64_t>(1, std::min<uint64_t>(threads, lanes)));
    // Each lane begins at a line start, the first one found after its share
    // of the bytes (a lane may be empty when a line is longer than a share).
    std::vector<uint64_t> starts{offset};
    for (uint64_t l = 1; l < lanes; ++l) {
        const uint64_t nominal = offset + bytes / lanes * l;
        starts.push_back(nominal <= starts.back() ? starts.back()
                                                  : lineStartFrom(file, nominal, end));
    }
    starts.push_back(end);

    std::vector<LaneResult> results(lanes);
    std::vector<std::exception_ptr> failures(threads);
    const uint64_t lanesPerThread = (lanes + threads - 1) / threads;
    const auto run = [&](uint64_t t) {
        try {
            std::vector<Lane> mine;
            const uint64_t first = t * lanesPerThread;
            const uint64_t last = std::min(lanes, first + lanesPerThread);
            for (uint64_t l = first; l < last; ++l)
                mine.emplace_back(file, numOfClasses, starts[l], starts[l + 1]);
            scanLanes(mine, theTable());
            for (uint64_t l = first; l < last; ++l) results[l] = mine[l - first].result();
        } catch (...) {
            failures[t] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    for (uint64_t t = 1; t < threads; ++t) workers.emplace_back(run, t);
    run(0);
    for (std::thread& worker : workers) worker.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);

    // The first bad line in file order, as a reader going line by line
    // meets it: a blank line of an earlier lane before a line with fields of
    // a later one counts where that line is.
    uint64_t lineNumber = firstLineNumber;
    uint64_t rows = 0;
    bool pendingBlank = false;
    uint64_t blankLine = 0;
    uint64_t lastRowLine = 0;
    uint64_t lastRowStart = 0;
    for (const LaneResult& lane : results) {
        if (pendingBlank && lane.hasFields)
            throw InputError(whereInFile(file.path(), blankLine) + kBlankLineBetweenTauRows);
        if (lane.bad)
            throw InputError(whereInFile(file.path(), lineNumber + lane.badLine) + lane.problem);
        if (lane.hasBlank && !pendingBlank) {
            pendingBlank = true;
            blankLine = lineNumber + lane.firstBlank;
        }
        if (lane.rows > 0) {
            lastRowLine = lineNumber + lane.lastRowLine;
            lastRowStart = lane.lastRowStart;
        }
        lineNumber += lane.lines;
        rows += lane.rows;
    }
    if (rows > 0) {
        const std::string problem = lastTauRowProblem(splitFields(lineAt(file, lastRowStart)));
        if (!problem.empty()) throw InputError(whereInFile(file.path(), lastRowLine) + problem);
    }
    return rows;
}

bool parseTauValue(const std::string& text, double& value) {
    // -0 is 0; NaN fails both comparisons.
    return parseDouble(text, value) && value >= 0.0 && value <= 1.0;
}

std::string tauValueProblem(size_t k, const std::string& text) {
    return "tau value " + std::to_string(k + 1) + " is " + quotedText(text) +
           ", not a class probability (a number from 0 to 1)";
}

std::string tauRowWidthProblem(size_t count, size_t numOfClasses) {
    return "tau row with " + std::to_string(count) + (count == 1 ? " value" : " values") +
           ", expected " + std::to_string(numOfClasses) + " (one per class)";
}

std::string lastTauRowProblem(const std::vector<std::string>& fields) {
    double sum = 0.0;
    int decimals = 0;
    for (const std::string& field : fields) {
        double value = 0.0;
        parseDouble(field, value);
        sum += value;
        decimals = std::max(decimals, writtenDecimals(field));
    }
    // Each value is rounded to its decimals: together they may miss 1 by
    // half a unit of the last decimal each. A cut number misses it by the
    // digits it lost, which the other values of the row were written with
    // (unless they were zeros, and the value is the same).
    const double tolerance =
        0.5 * static_cast<double>(fields.size()) * std::pow(10.0, -decimals) + 1e-12;
    if (std::fabs(sum - 1.0) <= tolerance) return "";
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.12g", sum);
    return std::string("the values of the last tau row sum to ") + shown +
           ", not 1: the file was cut inside its last row (or the row holds no class "
           "probabilities)";
}

}  // namespace korvane
