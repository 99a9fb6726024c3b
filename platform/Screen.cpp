/*
 * Queries the system on each call; no size is cached.
 */
#include "Screen.h"

#include <windows.h>

TScreenSize PrimaryScreenSize()
{
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}
