// The engine's errors that follow a failed system call keep that call's code beside the text the
// user reads, so that "not found" can be told from "access denied".
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "FileStream.h"
#include "TestSupport.h"
#include "UInstaller.h"

// Runs three operations that each fail in a different system call and compares both the message
// and the numeric code of the Exception they throw. The failures are staged in a scratch folder: a
// DLL that is absent, a DLL that is there but lacks the entry point, and a file whose parent
// folder is absent. One table holds them as callables, so a single loop runs, catches and compares
// them.
TEST(EngineErrorCode, FailedSystemCallsGiveTheirCodeToTheError)
{
    ScratchFolder scratch;
    const std::string noExport = scratch / "NoExport.dll";
    ASSERT_TRUE(CopyFileA((TestProgramFolder() + "\\SiblingLib.dll").c_str(), noExport.c_str(), FALSE));
    const auto loadPlugin = [](const std::string& file) {
        // Captured by value: the closure runs in the loop below, when the temporary path passed in
        // is gone.
        return [file] {
            UniqueModule library;
            UniqueInterface intf;
            CreatePluginObject(file, library, IID_IUnknown, intf);
        };
    };
    const struct {
        const char* Case;
        std::function<void()> Operation;
        std::string Message;
        uint32_t Code;
    } cases[] = {
        {"missing plug-in", loadPlugin(scratch / "Missing.dll"), "Can't find DLL " + (scratch / "Missing.dll"),
         ERROR_MOD_NOT_FOUND},
        {"plug-in without the entry point", loadPlugin(noExport),
         "Can't find function CreateIntfObject in DLL " + noExport, ERROR_PROC_NOT_FOUND},
        {"file in a missing folder",
         [&scratch] { CreateFileFor(scratch / "missing\\file.tmp", scratch / "missing\\file.txt"); },
         "Cannot create file " + (scratch / "missing\\file.txt"), ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        try {
            c.Operation();
            // Reached when nothing was thrown; otherwise such a case would pass.
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(c.Message, e.Message());
            EXPECT_EQ(c.Code, e.ErrorCode());
        }
    }
}
