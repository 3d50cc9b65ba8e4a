#ifndef KORVANE_FUZZ_EXITINTERCEPTION_H
#define KORVANE_FUZZ_EXITINTERCEPTION_H

// Included ahead of every library source of the fuzzing build (and of the
// harnesses): the readers end the process on input they cannot use, which
// would end a fuzzing run at its first rejected input. Here every call to
// exit from the library goes to korvaneFuzzExit instead, which the harness
// defines to throw; the throw unwinds through the library's frames (they are
// compiled with exceptions, and korvaneFuzzExit is not noexcept), so the
// rejected input ends one test case with every object destroyed and nothing
// leaked, and fuzzing goes on with the next input.

#include <cstdlib>

[[noreturn]] void korvaneFuzzExit(int status);
namespace std {
using ::korvaneFuzzExit;
}
#define exit korvaneFuzzExit

#endif
