// The licence dialog of the 32-bit Palomet.dll on a real (virtual) display: ShowText called
// through the object's table with the stack checked, while a second thread presses a button as
// a user does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IntfPalomet.h"
#include "PalometDriver.h"
#include "StackCall.h"

namespace {
const int ShowTextSlot = 6;  // after IUnknown's three, SetOptions, SetSize and SetHelpHandler

// The first window of a fresh prefix loads the display driver and gathers the fonts, which under
// emulation can outlast the driver's wait for the dialog; one window made and destroyed first
// takes that time outside the wait.
void PrepareDisplay()
{
    const HWND window = CreateWindowA("STATIC", "warm-up", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    DestroyWindow(window);
}
}  // namespace

TEST(LicenseDialog, ShowTextReturnsWhatTheUserPressed)
{
    struct Case {
        DialogAction action;
        int32_t outcome;
    };
    const std::vector<Case> cases = {{DialogAction::ClickAccept, LicenseAccepted},
                                     {DialogAction::ClickRefuse, LicenseRefused}};
    PrepareDisplay();
    const PalometLibrary library;
    const std::string caption = TestCaption();
    for (const Case& c : cases) {
        SCOPED_TRACE(ActionName(c.action));
        const UniqueInterface dialog(library.NewDialog());
        ASSERT_TRUE(dialog);
        ASSERT_EQ(S_OK, static_cast<ILicenseDialog*>(dialog.get())->SetOptions(LicenseAcceptMode));
        DialogDriver driver(caption, [&](HWND window) { Perform(window, c.action); });
        const TStackCall shown = CallCounted(MethodOf(dialog.get(), ShowTextSlot),
                                             {Word(dialog.get()), Word(0), Word(100), Word(100), Word(caption.c_str()),
                                              Word("Terms of the 32-bit test.\r\n")});
        EXPECT_EQ(MethodBytes(20), shown.BytesRemoved);
        EXPECT_EQ(c.outcome, static_cast<int32_t>(shown.Result));
        EXPECT_TRUE(driver.Found());
    }
}
