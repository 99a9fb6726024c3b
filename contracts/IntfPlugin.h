// The entry point every plug-in library exports: CreateIntfObject hands out one interface by
// its identifier. It uses the calling convention of Varnel.dll's own exports and an
// undecorated name in both builds.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "VarnelApi.h"

extern "C" {
// Fills *intf with a reference the caller owns and releases once; a negative result leaves it
// empty.
typedef HRESULT(VARNEL_CALL* TCreateIntfObject)(const GUID* interfaceId, void** intf);
}

constexpr const char* CreateIntfObjectName = "CreateIntfObject";
