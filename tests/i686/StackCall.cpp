#include "StackCall.h"

extern "C" uint32_t PushAndCall(const void* function, uint32_t count, const uint32_t* words, uint32_t* result);

// PushAndCall(function, count, words, result): pushes words[count-1] .. words[0], calls, stores
// EAX in *result and returns ESP after the call minus ESP before it. ESI holds the stack
// pointer across the call, because the callee must keep it intact whatever its convention.
asm(R"(
    .text
    .globl _PushAndCall
    .def _PushAndCall; .scl 2; .type 32; .endef
_PushAndCall:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    movl 12(%ebp), %ecx
    movl 16(%ebp), %edx
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%edx,%ecx,4)
    jmp 1b
2:  movl %esp, %esi
    call *8(%ebp)
    movl 20(%ebp), %ecx
    movl %eax, (%ecx)
    movl %esp, %eax
    subl %esi, %eax
    leal -12(%ebp), %esp
    popl %ebx
    popl %edi
    popl %esi
    popl %ebp
    ret
)");

TStackCall CallCounted(const void* function, const std::vector<uint32_t>& arguments)
{
    TStackCall call{};
    call.BytesRemoved = PushAndCall(function, static_cast<uint32_t>(arguments.size()), arguments.data(), &call.Result);
    return call;
}

const void* MethodOf(const void* object, int index)
{
    const void* const* table = *static_cast<const void* const* const*>(object);
    return table[index];
}
