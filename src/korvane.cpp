#include <iostream>
#include <new>

#include "model/DataTypes.h"
#include "signedNetworks.h"
#include "run/Console.h"
#include "util/ExitStatus.h"
#include "util/Heap.h"

int main(int argc, char** argv) {
    korvane::tuneAllocator();
    try {
        return runSignedNetworkExperiments(argc, argv);
    } catch (const std::bad_alloc&) {
        // Containers are sized from the input (vertices, classes): a size the
        // machine cannot hold ends the job with a message, not a crash.
        korvane::ProblemLine() << "Not enough memory for this job; stopping.";
        return korvane::EXIT_BAD_INPUT;
    }
}
