// The harness's own limits: it must never fail at them, whatever -j asks.
#pragma once

#include <cstdint>
#include <string>

namespace judge {

// Raises the soft limit of open files to the hard one. Called once at
// start: each job holds a few dozen descriptors at once.
void raise_descriptor_limit();

// How many jobs can run at once: requested, or fewer when the open files,
// the processes or the memory the harness may have would not hold that
// many, given each test's memory limit (0: none). note says why when it
// is fewer, as one line.
unsigned fit_jobs(unsigned requested, std::uint64_t memory_limit, std::string& note);

}  // namespace judge
