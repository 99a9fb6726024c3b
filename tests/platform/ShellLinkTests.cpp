// Shortcut files through the shell's link object: what is saved loads back, and a save that
// fails names the file and keeps the failed COM call's HRESULT.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

#include "ShellLink.h"
#include "TestSupport.h"

TEST(ShellLink, SavedLinkLoadsBack)
{
    ScratchFolder scratch;
    TShellLink link;
    // The link loaded below starts out fresh, so a field that the save or the load dropped would
    // fail its comparison.
    link.Target = "C:\\Program Files\\Product\\tool.exe";
    link.Arguments = "/quiet";
    link.WorkingFolder = "C:\\Program Files\\Product";
    link.Description = "The tool";
    const std::string file = scratch / "tool.lnk";
    SaveShellLink(link, file);
    TShellLink back;
    ASSERT_TRUE(LoadShellLink(file, back));
    EXPECT_EQ(link.Target, back.Target);
    EXPECT_EQ(link.Arguments, back.Arguments);
    EXPECT_EQ(link.WorkingFolder, back.WorkingFolder);
    EXPECT_EQ(link.Description, back.Description);
    // A missing file is answered with false rather than with an exception.
    EXPECT_FALSE(LoadShellLink(scratch / "missing.lnk", back));
}

TEST(ShellLink, FailedSaveCarriesTheHresult)
{
    ScratchFolder scratch;
    TShellLink link;
    link.Target = "C:\\tool.exe";
    const struct {
        const char* Case;
        std::string File;
        HRESULT Result;
    } cases[] = {
        {"missing folder", scratch / "missing\\tool.lnk", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
        {"a folder in the file's place", scratch.Path(), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        try {
            SaveShellLink(link, c.File);
            // ADD_FAILURE records the failure and goes on, so the second case still runs when the
            // first save wrongly succeeds.
            ADD_FAILURE() << "no error";
        } catch (const EShellLink& e) {
            EXPECT_EQ("Cannot create shortcut " + c.File, e.Message());
            // HRESULT is signed and the error's code is compared unsigned, hence the cast.
            // ERROR_PATH_NOT_FOUND is 3, so the first case expects 0x80070003; ERROR_ACCESS_DENIED
            // is 5, which gives 0x80070005.
            EXPECT_EQ(static_cast<uint32_t>(c.Result), e.ErrorCode()) << std::hex << e.ErrorCode();
        }
    }
}
