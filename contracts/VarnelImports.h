// The exports of Varnel.dll as functions, for a program linked against its import library (the
// 32-bit tests of the library's calling convention) and for the library itself, which defines
// them. The shipped programs bind the library at run time instead.
#pragma once

#include "VarnelApi.h"

extern "C" {

#ifdef VARNEL_BUILDING_LIBRARY
#define VARNEL_API __declspec(dllexport)
#else
#define VARNEL_API __declspec(dllimport)
#endif

VARNEL_API VarnelBool VARNEL_CALL Install(const char* scriptFile, const char* dataFile,
                                          const char* installPath);
VARNEL_API VarnelBool VARNEL_CALL UnInstall(const char* scriptFile);
VARNEL_API const char* VARNEL_CALL ErrorStr();
VARNEL_API void VARNEL_CALL SetMsgProc(TMsgProc proc);
VARNEL_API void VARNEL_CALL SetQueryProc(TQueryProc proc);
VARNEL_API int32_t VARNEL_CALL RunResult();
VARNEL_API void VARNEL_CALL SetRunOptions(uint32_t options);


}  // extern "C"
