// One RAII owner for every kind of Win32 handle: a policy names the invalid value and the
// call that releases it, and each handle kind is a one-line alias.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <utility>

template <typename Policy>
class UniqueAny {
public:
    using Type = typename Policy::Type;

    UniqueAny() = default;
    explicit UniqueAny(Type value) : value_(value) {}
    ~UniqueAny() { reset(); }
    UniqueAny(UniqueAny&& other) noexcept : value_(other.release()) {}
    UniqueAny& operator=(UniqueAny&& other) noexcept
    {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueAny(const UniqueAny&) = delete;
    UniqueAny& operator=(const UniqueAny&) = delete;

    Type get() const { return value_; }
    explicit operator bool() const { return value_ != Policy::Invalid(); }

    // Releases the current value and hands out its address, for out-parameters.
    Type* put()
    {
        reset();
        return &value_;
    }

    Type release() { return std::exchange(value_, Policy::Invalid()); }

    // Closes the held value and takes the new one. GetLastError is left as it was, so a
    // caller may reset on a failure path and still report the failure's code.
    void reset(Type value = Policy::Invalid())
    {
        if (value_ != Policy::Invalid()) {
            const DWORD lastError = GetLastError();
            Policy::Close(value_);
            SetLastError(lastError);
        }
        value_ = value;
    }

private:
    Type value_ = Policy::Invalid();
};

struct FileHandlePolicy {  // CreateFileA: INVALID_HANDLE_VALUE on failure
    using Type = HANDLE;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) { CloseHandle(h); }
};
struct KernelHandlePolicy {  // processes, threads: null on failure
    using Type = HANDLE;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { CloseHandle(h); }
};
struct FindHandlePolicy {  // FindFirstFileA
    using Type = HANDLE;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) { FindClose(h); }
};
struct RegKeyPolicy {  // RegOpenKeyExA, RegCreateKeyExA
    using Type = HKEY;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { RegCloseKey(h); }
};
struct ModulePolicy {  // LoadLibraryA
    using Type = HMODULE;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { FreeLibrary(h); }
};

struct InterfacePolicy {  // a COM interface reference the holder owns: one Release
    using Type = IUnknown*;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { h->Release(); }
};

using UniqueFile = UniqueAny<FileHandlePolicy>;
using UniqueHandle = UniqueAny<KernelHandlePolicy>;
using UniqueFind = UniqueAny<FindHandlePolicy>;
using UniqueHKey = UniqueAny<RegKeyPolicy>;
using UniqueModule = UniqueAny<ModulePolicy>;
using UniqueInterface = UniqueAny<InterfacePolicy>;

struct LocalMemoryPolicy {  // memory the system allocated for the caller with LocalAlloc
    using Type = HLOCAL;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { LocalFree(h); }
};
using UniqueLocalMemory = UniqueAny<LocalMemoryPolicy>;
