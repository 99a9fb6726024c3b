// The registry object reports every failure in its result; the caller that needs a value written
// turns a failed status into the error, with the system's code.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Registry.h"
#include "RegistryReading.h"

namespace {
const char* const KeyPath = "Software\\VarnelPlatformRegistryTest";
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

    ASSERT_TRUE(registry.OpenKey(std::string("\\") + KeyPath, true));
    EXPECT_EQ(ERROR_SUCCESS, registry.WriteString("Text", "kept"));
    EXPECT_EQ(ERROR_SUCCESS, registry.WriteInteger("Number", 7));
    EXPECT_EQ(ERROR_SUCCESS, registry.WriteBinaryData("Bytes", bytes, sizeof bytes));
    EXPECT_EQ("kept", ReadRegistryString(HKEY_CURRENT_USER, KeyPath, "Text").value_or("(missing)"));
    EXPECT_EQ(7u, ReadRegistryDword(HKEY_CURRENT_USER, KeyPath, "Number").value_or(0));
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_TRUE(registry.ReadValue("Bytes", type, data));
    EXPECT_EQ(static_cast<uint32_t>(REG_BINARY), type);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + sizeof bytes), data);
}

TEST(RegistryObject, ValueNotWrittenRaisesTheMessageWithTheStatusAsItsCode)
{
    EXPECT_NO_THROW(CheckValueWritten(ERROR_SUCCESS, "Name"));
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
