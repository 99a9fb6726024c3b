// The interface of Varnel.dll as its front ends see it: the two callback types and the types and
// names of the exports: the five every front end binds, and the later ones that a front end looks
// up when it wants them (a library without them runs as before). Every export and callback uses __stdcall, in the 32-bit and the
// 64-bit build alike (the 64-bit compiler ignores it), and the exports carry undecorated names.
// A front end that binds the library at run time looks the exports up by these names; one that
// links against it includes VarnelImports.h.
#pragma once

#include <cstdint>

// The package builder also runs on Linux, where it needs only the export names.
#ifdef _WIN32
#define VARNEL_CALL __stdcall
#else
#define VARNEL_CALL
#endif

extern "C" {

// One progress message, without a line end; valid during the call only.
typedef void(VARNEL_CALL* TMsgProc)(const char* text);
// A writable buffer of VarnelQueryBufferSize characters holding the proposed installation
// folder, zero-terminated; the callback may overwrite it with the chosen folder.
typedef void(VARNEL_CALL* TQueryProc)(char* buffer);

// The run results are 16-bit booleans: 0xFFFF for true, 0 for false.
typedef uint16_t VarnelBool;

typedef VarnelBool(VARNEL_CALL* TInstallProc)(const char* scriptFile, const char* dataFile,
                                              const char* installPath);
typedef VarnelBool(VARNEL_CALL* TUnInstallProc)(const char* scriptFile);
typedef const char*(VARNEL_CALL* TErrorStrProc)();
typedef void(VARNEL_CALL* TSetMsgProcProc)(TMsgProc proc);
typedef void(VARNEL_CALL* TSetQueryProcProc)(TQueryProc proc);
// The code the last run asks its front end to end with instead of its usual one: 0 none,
// VarnelResultRestartRequired after a successful run that scheduled replacements for the next
// restart, VarnelResultOtherVersion when an install refused to replace a newer version.
typedef int32_t(VARNEL_CALL* TRunResultProc)();
// Options of the runs that follow, VarnelOption... bits; 0 by default. May be called while a
// run is under way, from any thread (to stop it).
typedef void(VARNEL_CALL* TSetRunOptionsProc)(uint32_t options);

}  // extern "C"

// 260 characters and the terminating zero.
constexpr int VarnelQueryBufferSize = 261;
constexpr VarnelBool VarnelTrue = 0xFFFF;
constexpr VarnelBool VarnelFalse = 0;
// Windows Installer's codes, which deployment tools read: "restart required" (a success) and
// "another version of this product is already installed".
constexpr int32_t VarnelResultRestartRequired = 3010;
constexpr int32_t VarnelResultOtherVersion = 1638;
// An install may put an older version of the product over a newer one.
constexpr uint32_t VarnelOptionAllowDowngrade = 1;
// Silent: nobody watches the run; a licence is not shown and counts as accepted, and the run
// reports so.
constexpr uint32_t VarnelOptionSilent = 2;
// Stop: the install run under way stops at its next step and undoes its changes, failing with
// VarnelStoppedText; an install started later stops at once. The option may be set from any
// thread while a run is under way. The uninstall run does not stop part way.
constexpr uint32_t VarnelOptionStop = 4;

// The switch of both programs for a silent run; the install registers the uninstaller's quiet
// command with it.
constexpr const char* VarnelSilentSwitch = "/S";

// The error texts by which a front end tells a user's refusal from a failure.
constexpr const char* VarnelLicenseRefusedText = "User refused license";
constexpr const char* VarnelStoppedText = "The install was stopped";

// The exports' names, as a front end looks them up.
constexpr const char* InstallExportName = "Install";
constexpr const char* UnInstallExportName = "UnInstall";
constexpr const char* ErrorStrExportName = "ErrorStr";
constexpr const char* SetMsgProcExportName = "SetMsgProc";
constexpr const char* SetQueryProcExportName = "SetQueryProc";
constexpr const char* RunResultExportName = "RunResult";
constexpr const char* SetRunOptionsExportName = "SetRunOptions";
