// How many worker threads a scan of a whole file takes: the CPUs the
// process may use (its affinity, so taskset narrows it), at most 16.
#pragma once

namespace kvfd::sources {

unsigned WorkerCount();

}  // namespace kvfd::sources
