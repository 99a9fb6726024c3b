// The registry object reports every failure in its result; the caller that needs a value written
// turns a failed status into the error, with the system's code.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EnvironmentKey.h"
#include "Registry.h"
#include "RegistryReading.h"

namespace {
const char* const KeyPath = "Software\\VarnelPlatformRegistryTest";
// The value of HKEY_CURRENT_USER as a signed 32-bit number, the form in which the cases below also
// hold their root keys.
const int32_t CurrentUser = static_cast<int32_t>(0x80000001u);
}

TEST(RegistryObject, WritesReturnTheSystemsStatusAndRaiseNothing)
{
    const ScratchKey scratch(HKEY_CURRENT_USER, KeyPath);
    TRegistry registry;
    registry.SetRootKey(CurrentUser);
    const uint8_t bytes[] = {1, 2, 3};
    // No key open: nothing can be written, and the result says so.
    EXPECT_EQ(ERROR_INVALID_HANDLE, registry.WriteString("Text", "lost"));
    EXPECT_EQ(ERROR_INVALID_HANDLE, registry.WriteExpandString("Expand", "%TEMP%"));
    EXPECT_EQ(ERROR_INVALID_HANDLE, registry.WriteInteger("Number", 7));
    EXPECT_EQ(ERROR_INVALID_HANDLE, registry.WriteBinaryData("Bytes", bytes, sizeof bytes));

    ASSERT_EQ(ERROR_SUCCESS, registry.OpenKey(std::string("\\") + KeyPath, true));
    // A text other than the "lost" of the refused write above, so the value read back can only
    // come from this call.
    EXPECT_EQ(ERROR_SUCCESS, registry.WriteString("Text", "kept"));
    EXPECT_EQ(ERROR_SUCCESS, registry.WriteInteger("Number", 7));
    EXPECT_EQ(ERROR_SUCCESS, registry.WriteBinaryData("Bytes", bytes, sizeof bytes));
    // Read back by root and full path instead of through the registry object, so a value written
    // under another key would show as missing.
    EXPECT_EQ("kept", ReadRegistryString(HKEY_CURRENT_USER, KeyPath, "Text").value_or("(missing)"));
    EXPECT_EQ(7u, ReadRegistryDword(HKEY_CURRENT_USER, KeyPath, "Number").value_or(0));
    // Neither the type nor the data starts out matching, so both expectations below rest on what
    // ReadValue fills in.
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_TRUE(registry.ReadValue("Bytes", type, data));
    EXPECT_EQ(static_cast<uint32_t>(REG_BINARY), type);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + sizeof bytes), data);
}

TEST(RegistryObject, ValueNotWrittenRaisesTheMessageWithTheStatusAsItsCode)
{
    EXPECT_NO_THROW(CheckValueWritten(ERROR_SUCCESS, "Name"));
    // Two different codes, 5 and 6, show that the exception carries the status it was given and
    // not a fixed one.
    for (const LONG status : {ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE}) {
        SCOPED_TRACE(status);
        try {
            CheckValueWritten(status, "DisplayName");
            FAIL() << "no error";
        } catch (const ERegistryException& e) {
            EXPECT_EQ("Failed to set data for 'DisplayName'", e.Message());
            EXPECT_EQ(static_cast<uint32_t>(status), e.ErrorCode());
        }
    }
}

// A key that cannot be opened gives the system's status, and leaves the open key as it was.
TEST(RegistryObject, OpenKeyReturnsTheSystemsStatus)
{
    const ScratchKey scratch(HKEY_CURRENT_USER, KeyPath);
    const struct {
        const char* Case;
        int32_t RootKey;
        std::string Path;
        bool Create;
        LONG Status;
    } cases[] = {
        {"missing key, not created", CurrentUser, std::string("\\") + KeyPath + "\\Missing", false, ERROR_FILE_NOT_FOUND},
        {"unknown root key", static_cast<int32_t>(0x80000010u), "\\Software", false, ERROR_INVALID_HANDLE},
        {"unknown root key, created", static_cast<int32_t>(0x80000010u), "\\Software\\Varnel", true, ERROR_INVALID_HANDLE},
        {"key created", CurrentUser, std::string("\\") + KeyPath + "\\Made", true, ERROR_SUCCESS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // A new object for each case, so no key opened by the previous case is still open.
        TRegistry registry;
        registry.SetRootKey(CurrentUser);
        // Opens a key that exists first: the failing cases need an open key that the failed call
        // could disturb.
        ASSERT_EQ(ERROR_SUCCESS, registry.OpenKey(std::string("\\") + KeyPath, true));
        registry.SetRootKey(c.RootKey);
        // Taken after the root key is changed, so the comparison below covers the effect of
        // OpenKey alone.
        const std::string before = registry.CurrentPath();
        EXPECT_EQ(c.Status, registry.OpenKey(c.Path, c.Create));
        // The path is compared only after a failure, since a successful open may move it to the
        // new key.
        if (c.Status != ERROR_SUCCESS) {
            EXPECT_EQ(before, registry.CurrentPath());
        }
    }
}

// The environment's key raises nothing: it is opened, read and written through statuses.
TEST(EnvironmentKey, ReportsEveryFailureInItsResult)
{
    const std::string name = "VarnelPlatformTestVariable";
    // Never opened: Write must answer with a status, while Read and Delete can only answer false.
    TEnvironmentKey closed;
    TEnvironmentValue value;
    value.SetText(L"one");
    EXPECT_EQ(ERROR_INVALID_HANDLE, closed.Write(name, value));
    EXPECT_FALSE(closed.Read(name, value));
    EXPECT_FALSE(closed.Delete(name));

    TEnvironmentKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Open(false));
    // Clears what an interrupted run may have left, so that the read below must fail. It succeeds
    // with nothing to delete too, as the last line of the test checks.
    ASSERT_TRUE(key.Delete(name));
    EXPECT_FALSE(key.Read(name, value));
    EXPECT_EQ(L"one", value.Text()) << "a failed read leaves the value";
    ASSERT_EQ(ERROR_SUCCESS, key.Write(name, value));
    // A fresh value, because the first one already holds "one" and would hide a read that filled
    // in nothing.
    TEnvironmentValue back;
    EXPECT_TRUE(key.Read(name, back));
    EXPECT_EQ(L"one", back.Text());
    // The reads above use EXPECT, which lets the test go on after a mismatch, so the variable is
    // still removed from the environment's key.
    EXPECT_TRUE(key.Delete(name));
    EXPECT_TRUE(key.Delete(name)) << "a value that is gone counts as deleted";
}
