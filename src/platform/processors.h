// How many processors this process may use.
#pragma once

namespace veskan::platform {

/// How many processors this process may run on (its affinity mask, as taskset sets it),
/// at least 1. A build with small stretches claims at least 3, so its threads always run.
int usableProcessors();

}  // namespace veskan::platform
