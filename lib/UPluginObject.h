// TPluginObject: one interface obtained from a plug-in library, together with that library.
#pragma once

#include <unknwn.h>

#include "UniqueHandle.h"

// The interface's code lives in the library, so the interface is released before the library
// is freed, on every path; either member may be empty when loading stopped half-way.
class TPluginObject {
public:
    TPluginObject() = default;
    ~TPluginObject()
    {
        Intf.reset();
        Library.reset();
    }
    TPluginObject(const TPluginObject&) = delete;
    TPluginObject& operator=(const TPluginObject&) = delete;

    // The interface as the kind that was asked for; every plug-in interface starts with IUnknown.
    template <typename Interface>
    Interface* As() const
    {
        return static_cast<Interface*>(Intf.get());
    }

    UniqueModule Library;
    UniqueInterface Intf;
};
