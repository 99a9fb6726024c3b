/*
 * Hands on the thread's error code unchanged, without clearing it.
 */
#include "SystemError.h"

#include <windows.h>

uint32_t LastSystemError()
{
    return GetLastError();
}
