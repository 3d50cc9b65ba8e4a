#ifndef KORVANE_VAR_TIESINK_H
#define KORVANE_VAR_TIESINK_H

#include <cstdint>

namespace korvane {

// Takes the ties of a sample in the order they are drawn: into a sample file,
// a list, or the statistics of a refit.
class TieSink {
public:
    virtual ~TieSink() = default;
    virtual void tie(uint32_t sender, uint32_t receiver, int32_t value) = 0;
};

}  // namespace korvane

#endif
