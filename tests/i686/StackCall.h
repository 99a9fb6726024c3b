// Calls through raw 32-bit entry points with the stack checked: the arguments are pushed right to
// left as every 32-bit caller does, and the call reports how many bytes of them the callee took
// off the stack on return. A __stdcall function takes them all, a __cdecl one none, so a wrong
// calling convention shows as a wrong count instead of a stack that drifts until something
// crashes much later.
#pragma once

#include <cstdint>
#include <vector>

struct TStackCall {
    uint32_t Result;        // EAX on return
    uint32_t BytesRemoved;  // bytes of arguments the callee popped
};

TStackCall CallCounted(const void* function, const std::vector<uint32_t>& arguments);

// A pointer or an integer as one 32-bit stack word.
template <typename T>
uint32_t Word(T value)
{
    static_assert(sizeof(T) <= sizeof(uint32_t), "one stack word");
    return (uint32_t)(uintptr_t)value;
}

// The function in slot Index of a COM object's table of methods, and the bytes a __stdcall method
// with ArgumentBytes of arguments takes off the stack, the object's own pointer included.
const void* MethodOf(const void* object, int index);
constexpr uint32_t MethodBytes(uint32_t argumentBytes) { return argumentBytes + 4; }
