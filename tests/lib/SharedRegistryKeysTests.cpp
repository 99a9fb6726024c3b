// The registry keys that every product shares, which no script may delete: in any spelling of
// their path, under each root key that holds them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "USharedRegistryKeys.h"

// The answer depends on path and root together: "\\System\\Vendor" is free under the user's root,
// while everything below System is shared under the machine's. Case and extra backslashes do not
// matter, but a blank does: "\\Software \\Classes" is another key.
TEST(SharedRegistryKeys, TheSharedKeysAndEveryKeyAboveThemInAnySpelling)
{
    // Root keys are passed as int32_t, and this value has its top bit set, so it becomes negative.
    // A failing case therefore prints its root as a negative number, here -2147483647.
    const int32_t machine = LocalMachineKey, user = static_cast<int32_t>(0x80000001u), users = UsersKey,
                  classes = ClassesRootKey;
    struct Case { std::string path; int32_t root; bool shared; };
    // Under the users root the first part names a user and the rest is judged like a path under
    // that user's own root. So "\\S-1-5-21-1000\\Environment\\" is shared, and in
    // "\\Software\\Vendor" the word Software merely stands in the user's place. Under the classes
    // root a path is judged as if it stood below Software\\Classes, which makes "\\CLSID" a direct
    // child.
    const std::vector<Case> cases = {
        {"", machine, true},
        {"\\", machine, true},
        {"\\\\", machine, true},
        {"\\Software", machine, true},
        {"software", user, true},
        {"\\SOFTWARE\\", machine, true},
        {"\\\\Software\\\\Classes\\\\", machine, true},
        {"\\Software\\Microsoft", machine, true},
        {"\\Software\\Wow6432Node", machine, true},
        {"\\Software\\Wow6432Node\\Microsoft", machine, true},
        {"\\Software\\Policies", user, true},
        {"\\System", user, true},
        {"\\Control Panel", user, true},
        {"\\environment", user, true},
        {"\\Software\\Vendor", machine, false},
        {"\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo", machine, false},
        {"\\Control Panel\\Vendor", user, false},
        {"\\Softwarex", machine, false},
        {"\\Software \\Classes", machine, false},
        // The classes: every direct child, file types included; the keys below them are not.
        {"\\Software\\Classes\\.varnel", machine, true},
        {"\\Software\\Classes\\CLSID", user, true},
        {"\\Software\\Wow6432Node\\Classes\\TypeLib", machine, true},
        {"\\CLSID", classes, true},
        {"Interface\\", classes, true},
        {"\\AppID", classes, true},
        {"\\.txt", classes, true},
        {"\\Wow6432Node\\CLSID", classes, true},
        {"\\CLSID\\{00000000-1111-2222-3333-444444444444}", classes, false},
        {"\\Software\\Classes\\CLSID\\{00000000-1111-2222-3333-444444444444}", machine, false},
        {"\\Vendor.Document\\shell", classes, false},
        // The machine's System tree, whole; a user's System key alone.
        {"\\System\\CurrentControlSet\\Services\\Vendor", machine, true},
        {"\\SYSTEM\\Setup", machine, true},
        {"\\System\\Vendor", user, false},
        {"\\S-1-5-21-1000", users, true},
        {"\\.DEFAULT\\Software", users, true},
        {"\\S-1-5-21-1000\\Environment\\", users, true},
        {"\\S-1-5-21-1000\\Software\\Classes\\.txt", users, true},
        {"\\S-1-5-21-1000\\Software\\Vendor", users, false},
        {"\\Software\\Vendor", users, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSharedRegistryKey(c.path, c.root), c.shared) << c.path << " under " << c.root;
}
