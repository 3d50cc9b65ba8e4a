#include <iostream>
#include <new>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "model/DataTypes.h"
#include "signedNetworks.h"

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Blocks of a megabyte or more (working storage of fits and of the
    // threads that help them) go back to the system when freed, instead of
    // staying in the freeing thread's heap: fits side by side then hold only
    // what they use.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    try {
        return runSignedNetworkExperiments(argc, argv);
    } catch (const std::bad_alloc&) {
        // Containers are sized from the input (vertices, classes): a size the
        // machine cannot hold ends the job with a message, not a crash.
        std::cout << "Not enough memory for this job; stopping." << std::endl;
        return korvane::EXIT_BAD_INPUT;
    }
}
