// The stack check itself: the other tests rely on it to tell the calling conventions apart.
#include <gtest/gtest.h>

#include "StackCall.h"

namespace {
int __cdecl SumCdecl(int first, int second) { return first + second; }
int __stdcall SumStdcall(int first, int second) { return first + second; }
}  // namespace

TEST(StackCall, TellsStdcallFromCdecl)
{
    const TStackCall cdecl = CallCounted(reinterpret_cast<const void*>(&SumCdecl), {Word(2), Word(3)});
    EXPECT_EQ(0u, cdecl.BytesRemoved);
    EXPECT_EQ(5u, cdecl.Result);
    const TStackCall stdcall = CallCounted(reinterpret_cast<const void*>(&SumStdcall), {Word(2), Word(3)});
    EXPECT_EQ(8u, stdcall.BytesRemoved);
    EXPECT_EQ(5u, stdcall.Result);
}
