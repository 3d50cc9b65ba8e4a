// korvane-prepare: turns an edge list or a graph file into a korvane network
// file, its vertex table and a configuration for mode 0.

#include <iostream>
#include <string>
#include <vector>

#include "prepare/PrepareCommand.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return korvane::prepare::runPrepare(arguments, std::cout, std::cerr);
}
