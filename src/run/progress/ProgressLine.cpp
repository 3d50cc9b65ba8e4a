/*
 * Turns a snapshot of the fits and two durations into the text of the progress line. Nothing is
 * drawn or remembered here. The estimate from remainingSeconds goes into progressLine, where a
 * negative one drops the time left.
 */
#include "run/progress/ProgressLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace korvane {

std::string clockText(double seconds) {
    // Negative, NaN and infinite durations show as 0:00, since casting a non-finite value to long
    // is undefined; fractions are cut, so 59.9 gives 0:59.
    const long whole = seconds > 0 && std::isfinite(seconds) ? static_cast<long>(seconds) : 0;
    const long hours = whole / 3600, minutes = (whole / 60) % 60, rest = whole % 60;
    char text[48];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", hours, minutes, rest);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", minutes, rest);
    return text;
}

double remainingSeconds(double shareDone, double secondsOfFits) {
    // Negated comparisons, so that a NaN also gives -1.
    if (!(shareDone > 0) || !(secondsOfFits >= 1)) return -1;
    // A quarter done in 10 seconds leaves 10 * 0.75 / 0.25 = 30; the cap keeps a share above 1
    // from giving a negative time.
    return secondsOfFits * (1 - std::min(1.0, shareDone)) / shareDone;
}

std::string progressLine(const ProgressModel::Snapshot& shot, double elapsedSeconds,
                         double remaining, bool compact) {
    std::ostringstream line;
    const bool bootstrap = shot.samples > 0;
    if (bootstrap && shot.drawn < shot.samples)
        line << (compact ? "drawn " : "samples ") << shot.drawn << "/" << shot.samples
             << (compact ? ", " : " drawn, ");
    line << (bootstrap ? "refits " : "runs ") << std::min(shot.done, shot.fits) << "/" << shot.fits
         << (compact ? "" : " done");
    if (shot.running > 0) {
        if (!compact) line << ", " << shot.running << " running";
        if (shot.iterationLimit > 0) {
            // The iteration under way, counted from 1.
            const auto underWay = [&](int completed) {
                // A fit that has completed 300 of 300 stays at 300, not 301.
                return std::min(completed + 1, shot.iterationLimit);
            };
            const int low = underWay(shot.lowestIteration), high = underWay(shot.highestIteration);
            line << (compact ? ", iteration " : " (iteration ") << low;
            if (high != low) line << "-" << high;
            line << (compact ? "/" : " of ") << shot.iterationLimit << (compact ? "" : ")");
        }
    }
    line << ", " << clockText(elapsedSeconds) << " elapsed";
    if (remaining >= 0) line << (compact ? ", " : ", about ") << clockText(remaining) << " left";
    return line.str();
}

}  // namespace korvane
