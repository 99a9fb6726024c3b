// The IUnknown half of every object a plug-in hands out, written once for the plug-ins and the
// test stand-ins that play them: reference counting, QueryInterface by the COM rules, and
// CreateIntfObject's hand-out of a fresh object.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <new>

// An object that implements Interface (which derives from IUnknown) and answers to its
// identifier and IUnknown's. Created with one reference, which the creator owns; deleted when
// the last reference is released.
template <typename Interface>
class TComObject : public Interface {
public:
    TComObject(const TComObject&) = delete;
    TComObject& operator=(const TComObject&) = delete;

    // A null out pointer is E_POINTER; an identifier the object does not answer to is
    // E_NOINTERFACE with *object emptied, so that a caller never holds a stale pointer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) noexcept override
    {
        if (!object) return E_POINTER;
        if (!IsEqualGUID(interfaceId, IID_IUnknown) && !IsEqualGUID(interfaceId, interfaceId_)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() noexcept override
    {
        return static_cast<ULONG>(InterlockedIncrement(&references_));
    }

    ULONG STDMETHODCALLTYPE Release() noexcept override
    {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

protected:
    explicit TComObject(const GUID& interfaceId) : interfaceId_(interfaceId) {}
    // Only Release deletes. The destructor's slot follows the interface's own in the table,
    // so the COM layout that callers see is unchanged.
    virtual ~TComObject() = default;

private:
    const GUID interfaceId_;
    LONG references_ = 1;
};

// What CreateIntfObject does for a plug-in whose objects are default-constructible Objects:
// *intf is emptied first, so that every failure leaves it so; null pointers are E_POINTER; an
// identifier the object does not answer to frees it again and gives E_NOINTERFACE.
template <typename Object>
HRESULT CreateComObject(const GUID* interfaceId, void** intf) noexcept
{
    if (!intf) return E_POINTER;
    *intf = nullptr;
    if (!interfaceId) return E_POINTER;
    auto* object = new (std::nothrow) Object;
    if (!object) return E_OUTOFMEMORY;
    // The creation's reference is dropped at once: only the one QueryInterface added remains.
    const HRESULT result = object->QueryInterface(*interfaceId, intf);
    object->Release();
    return result;
}
