// The size of the primary screen, for placing dialogs.
#pragma once

#include <cstdint>

struct TScreenSize {
    int32_t Width;   // pixels, GetSystemMetrics(SM_CXSCREEN)
    int32_t Height;  // pixels, GetSystemMetrics(SM_CYSCREEN)
};

// GetSystemMetrics of the primary screen; 0 for a dimension the system cannot tell.
TScreenSize PrimaryScreenSize();
