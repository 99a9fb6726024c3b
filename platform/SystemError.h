// The code of the calling thread's last failed system call, for the layers above, which raise
// their own error after a platform call that reported failure through its result.
#pragma once

#include <cstdint>

// GetLastError. Read it right after the failed call, before anything else calls the system: the
// platform's wrappers that answer false or an empty owner leave it as the failed call set it.
uint32_t LastSystemError();
