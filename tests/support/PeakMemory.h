#pragma once

#include <sys/resource.h>

namespace qv::test {

// The most memory the test process has held so far, in kilobytes (its peak
// resident size). The growth of the peak across a call bounds what the call
// held at its worst from above.
inline long PeakMemoryKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace qv::test
