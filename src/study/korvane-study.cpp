// korvane-study: one command from a prepared network to a chosen number of
// classes: the fits of a range of K over the distinct received-sign sums,
// each K's optimum searched for from random, threshold and neighbour
// starts, the result files of mode 3, study.tsv and the ICL chart, and on
// request a bootstrap of the chosen K.

#include <iostream>
#include <string>
#include <vector>

#include "study/StudyCommand.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return korvane::study::runStudy(arguments, std::cout, std::cerr);
}
