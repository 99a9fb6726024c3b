// Palomet.dll, the licence dialog plug-in, as the engine and a user meet it: the entry point,
// the object's reference counting, and the modal window driven from a second thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IntfHalvern.h"
#include "IntfPalomet.h"
#include "PalometControls.h"
#include "PalometDriver.h"
#include "PalometHandles.h"
#include "TestSupport.h"

namespace {
// Holds one ILicenseDialog reference and releases it.
class DialogReference {
public:
    // Takes over the reference the caller already holds, so there is no AddRef here. A copy would
    // release that one reference twice, which is why copying is deleted.
    explicit DialogReference(ILicenseDialog* dialog) : dialog_(dialog) {}
    ~DialogReference() { dialog_->Release(); }
    DialogReference(const DialogReference&) = delete;
    DialogReference& operator=(const DialogReference&) = delete;
    ILicenseDialog* operator->() const { return dialog_; }

private:
    ILicenseDialog* dialog_;
};

// The library is loaded afresh for each test. The fixture outlives the locals of the test body, so
// a DialogReference in a test releases its dialog while the library is still there.
class PalometTest : public ::testing::Test {
protected:
    PalometLibrary library;
    ScratchFolder scratch;
    const std::string caption = TestCaption();

    std::string WriteLicense(const std::string& text)
    {
        const std::string file = scratch / "License.txt";
        WriteWholeFile(file, text);
        return file;
    }
};

// A help handler that counts the references held to it.
class CountedHandler : public IUnknown {
public:
    // The count starts at 1 for the test's own hold. Release only counts and never deletes, so a
    // handler can be a local variable and its count can still be read after the dialog has let go.
    LONG references = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
};

constexpr GUID SomeOtherInterface = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
}  // namespace

// IUnknown is refused by the entry point although the dialog's own QueryInterface answers it: the
// library is asked for exactly one interface by its identifier.
TEST_F(PalometTest, OnlyTheLicenseDialogInterfaceIsHandedOut)
{
    struct Case {
        const char* name;
        GUID interfaceId;
    };
    const std::vector<Case> cases = {
        {"IComServerRegistrar", IID_IComServerRegistrar},
        {"IUnknown", IID_IUnknown},
        {"an unknown identifier", SomeOtherInterface},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* intf = nullptr;
        // This is the value of E_NOINTERFACE. The literal is too large for a signed 32-bit
        // integer, so it needs the cast.
        EXPECT_EQ(static_cast<HRESULT>(0x80004002), library.Create(c.interfaceId, &intf));
        EXPECT_EQ(nullptr, intf);
    }
    void* intf = nullptr;
    EXPECT_EQ(S_OK, library.Create(IID_ILicenseDialog, &intf));
    ASSERT_NE(nullptr, intf);
    // A new dialog comes with one reference, so a single Release brings the count to 0 and ends
    // it.
    EXPECT_EQ(0u, static_cast<ILicenseDialog*>(intf)->Release());
}

// Null pointers are E_POINTER, as everywhere in COM; an out variable is emptied all the same.
TEST_F(PalometTest, NullPointersAreRefused)
{
    // The variable's own address serves as a value that is surely not null, so the check below
    // proves that the call emptied it.
    void* intf = &intf;
    EXPECT_EQ(E_POINTER, library.CreateRaw(nullptr, &intf));
    EXPECT_EQ(nullptr, intf);
    EXPECT_EQ(E_POINTER, library.CreateRaw(&IID_ILicenseDialog, nullptr));
    DialogReference dialog(library.NewDialog());
    EXPECT_EQ(E_POINTER, dialog->QueryInterface(IID_ILicenseDialog, nullptr));
}

TEST_F(PalometTest, ReferencesAreCountedDownToZero)
{
    ILicenseDialog* dialog = library.NewDialog();
    // The count goes from 1 to 2 here, and each of the two successful QueryInterface calls below
    // adds one, which makes 4. The refused one adds none, so the four Release calls answer 3, 2, 1
    // and 0.
    EXPECT_EQ(2u, dialog->AddRef());

    void* unknown = nullptr;
    ASSERT_EQ(S_OK, dialog->QueryInterface(IID_IUnknown, &unknown));
    // Asking for IUnknown must give the same address as the dialog itself, since COM tells objects
    // apart by that pointer.
    EXPECT_EQ(static_cast<IUnknown*>(dialog), unknown);
    void* same = nullptr;
    ASSERT_EQ(S_OK, dialog->QueryInterface(IID_ILicenseDialog, &same));
    EXPECT_EQ(dialog, same);
    // Starts out as something other than null to show that a refused QueryInterface clears it.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, dialog->QueryInterface(IID_IComServerRegistrar, &other));
    EXPECT_EQ(nullptr, other);

    EXPECT_EQ(3u, dialog->Release());
    EXPECT_EQ(2u, dialog->Release());
    EXPECT_EQ(1u, dialog->Release());
    EXPECT_EQ(0u, dialog->Release());
}

// The dialog keeps a reference to its help handler and gives it back when replaced and when
// the dialog itself is deleted at its last Release.
TEST_F(PalometTest, HelpHandlerIsHeldUntilReplacedOrTheDialogGoes)
{
    // Each handler goes from 1 to 2 when it is set. The first falls back to 1 when the second
    // replaces it, the second when the dialog's last Release deletes the dialog. Both are locals,
    // so the dialog has to let go of them before the test returns.
    CountedHandler first, second;
    ILicenseDialog* dialog = library.NewDialog();
    EXPECT_EQ(S_OK, dialog->SetHelpHandler(&first, 7));
    EXPECT_EQ(2, first.references);
    EXPECT_EQ(S_OK, dialog->SetHelpHandler(&second, 8));
    EXPECT_EQ(1, first.references);
    EXPECT_EQ(2, second.references);
    EXPECT_EQ(0u, dialog->Release());
    EXPECT_EQ(1, second.references);
}

// No DialogDriver waits here, so a window that did open would have nobody to close it and the call
// would not return. Both paths fail with the value of E_FAIL: the first names no file, the second
// names a folder.
TEST_F(PalometTest, UnreadableFileFailsWithoutAWindow)
{
    DialogReference dialog(library.NewDialog());
    EXPECT_EQ(static_cast<int32_t>(0x80004005),
              dialog->ShowFile(nullptr, 10, 10, caption.c_str(), (scratch / "Missing.txt").c_str()));
    EXPECT_EQ(static_cast<int32_t>(0x80004005), dialog->ShowFile(nullptr, 10, 10, caption.c_str(), scratch.Path().c_str()));
    EXPECT_EQ(nullptr, FindWindowA(PalometWindowClass, caption.c_str()));
}

TEST_F(PalometTest, OutcomeFollowsWhatTheUserDoes)
{
    struct Case {
        int32_t options;
        DialogAction action;
        int32_t outcome;
    };
    // Only a click on the accept button gives LicenseAccepted. Without accept mode there is just a
    // Close button, and closing counts as LicenseRefused too, so a caller cannot tell reading from
    // declining by the outcome.
    const std::vector<Case> cases = {
        {LicenseAcceptMode | LicenseFixedPitch, DialogAction::ClickAccept, LicenseAccepted},
        {LicenseAcceptMode | LicenseFixedPitch, DialogAction::ClickRefuse, LicenseRefused},
        {LicenseAcceptMode | LicenseFixedPitch, DialogAction::CloseMessage, LicenseRefused},
        {LicenseAcceptMode | LicenseFixedPitch, DialogAction::CloseBox, LicenseRefused},
        {LicenseAcceptMode | LicenseFixedPitch, DialogAction::Escape, LicenseRefused},
        {LicenseFixedPitch, DialogAction::ClickClose, LicenseRefused},
        {LicenseFixedPitch, DialogAction::Escape, LicenseRefused},
        {0, DialogAction::CloseBox, LicenseRefused},
    };
    const std::string file = WriteLicense("Terms.\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ActionName(c.action)) + ", options " + std::to_string(c.options));
        DialogReference dialog(library.NewDialog());
        ASSERT_EQ(S_OK, dialog->SetOptions(c.options));
        // help starts as true because false is expected: the check cannot pass on a value that the
        // driver never wrote.
        bool accept = false, refuse = false, close = false, help = true;
        std::string acceptText, refuseText, closeText;
        // The driver has to exist before ShowFile, which blocks this thread until the window
        // closes. The lambda runs on the driver's thread and writes to the locals above by
        // reference, so they are declared before the driver and read only after Found has joined
        // it.
        DialogDriver driver(caption, [&](HWND window) {
            accept = HasControl(window, PalometAcceptId);
            refuse = HasControl(window, PalometRefuseId);
            close = HasControl(window, PalometCloseId);
            help = HasControl(window, PalometHelpId);
            acceptText = ControlText(window, PalometAcceptId);
            refuseText = ControlText(window, PalometRefuseId);
            closeText = ControlText(window, PalometCloseId);
            // Comes last, because the window and its controls may be gone once the action is done.
            Perform(window, c.action);
        });
        EXPECT_EQ(c.outcome, dialog->ShowFile(nullptr, 100, 100, caption.c_str(), file.c_str()));
        ASSERT_TRUE(driver.Found());
        const bool acceptMode = (c.options & LicenseAcceptMode) != 0;
        EXPECT_EQ(acceptMode, accept);
        EXPECT_EQ(acceptMode, refuse);
        EXPECT_EQ(!acceptMode, close);
        EXPECT_FALSE(help);
        EXPECT_EQ(acceptMode ? "I &accept" : "", acceptText);
        EXPECT_EQ(acceptMode ? "I do &not accept" : "", refuseText);
        EXPECT_EQ(acceptMode ? "" : "&Close", closeText);
        // The window must be destroyed by the time ShowFile returns, not merely hidden; the next
        // case also looks for a window with this same caption.
        EXPECT_EQ(nullptr, FindWindowA(PalometWindowClass, caption.c_str()));
    }
}

// The engine's call for a 420 by 320 dialog centred on a 1024 by 768 screen.
TEST_F(PalometTest, WindowShowsTheFileWhereAndAsAsked)
{
    // The three line ends are LF, CRLF and CR, and the text control must show each of them as
    // CRLF.
    const std::string file = WriteLicense("First line\nSecond line\r\nThird line\rLast line");
    DialogReference dialog(library.NewDialog());
    // Passed as a bare number. The test goes on to expect both an accept button and a fixed-pitch
    // font from it.
    ASSERT_EQ(S_OK, dialog->SetOptions(17));
    ASSERT_EQ(S_OK, dialog->SetSize(420, 320));
    RECT rect = {};
    std::string shownCaption, text;
    LONG_PTR textStyle = 0;
    bool fixedPitch = false;
    DialogDriver driver(caption, [&](HWND window) {
        rect = WindowRect(window);
        shownCaption = WindowText(window);
        const HWND textBox = GetDlgItem(window, PalometTextId);
        text = WindowText(textBox);
        textStyle = GetWindowLongPtrA(textBox, GWL_STYLE);
        fixedPitch = DrawsFixedPitch(textBox);
        Perform(window, DialogAction::ClickAccept);
    });
    // The position comes from the centring: (1024 - 420) / 2 is 302 and (768 - 320) / 2 is 224.
    EXPECT_EQ(LicenseAccepted, dialog->ShowFile(nullptr, 302, 224, caption.c_str(), file.c_str()));
    ASSERT_TRUE(driver.Found());
    // The outer parentheses keep the macro from taking the commas inside the braces as separators
    // between its arguments.
    EXPECT_EQ((RECT{302, 224, 302 + 420, 224 + 320}), rect);
    EXPECT_EQ(caption, shownCaption);
    EXPECT_EQ("First line\r\nSecond line\r\nThird line\r\nLast line", text);
    EXPECT_TRUE(textStyle & ES_READONLY);
    EXPECT_TRUE(textStyle & ES_MULTILINE);
    EXPECT_TRUE(textStyle & WS_VSCROLL);
    EXPECT_TRUE(fixedPitch);
}

// The run with options 0 must find a proportional font, which also shows that DrawsFixedPitch can
// tell the two kinds apart.
TEST_F(PalometTest, FixedPitchOnlyWhenAsked)
{
    for (const int32_t options : {0, LicenseFixedPitch}) {
        SCOPED_TRACE(options);
        DialogReference dialog(library.NewDialog());
        ASSERT_EQ(S_OK, dialog->SetOptions(options));
        bool fixedPitch = false;
        DialogDriver driver(caption, [&](HWND window) {
            fixedPitch = DrawsFixedPitch(GetDlgItem(window, PalometTextId));
            Perform(window, DialogAction::ClickClose);
        });
        EXPECT_EQ(LicenseRefused, dialog->ShowText(nullptr, 50, 50, caption.c_str(), "Mill WWW iii"));
        ASSERT_TRUE(driver.Found());
        EXPECT_EQ(options == LicenseFixedPitch, fixedPitch);
    }
}

// Sizes of 0 or less keep the default and small ones grow to the minimum; the window then keeps
// the centre of the size asked for. A window that would leave the screen is moved back onto it.
TEST_F(PalometTest, SizeFallsBackToDefaultsAroundTheSameCentreAndStaysOnTheScreen)
{
    // The limits are those of the work area, which a taskbar can make smaller than the screen, so
    // the expected rectangles of the last cases are built from it.
    RECT work = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    struct Case {
        int32_t width, height, left, top;
        RECT expected;
    };
    // A negative size still counts when the centre is worked out. For height -7 at top 300, half
    // of it is -3, so the centre lies at 297 and the default height of 450 starts at 297 - 225 =
    // 72. For width -1 the half is 0 and the left edge is 400 - 300 = 100. Near the right and
    // bottom edges the window is moved and keeps its size: asked for 100 from the right, a width
    // of 420 starts 420 from it.
    const std::vector<Case> cases = {
        // asked 0 by 0 at 400,300: its centre is there; the 600 by 450 default is centred on it
        {0, 0, 400, 300, {100, 75, 700, 525}},
        {-1, 300, 400, 300, {100, 300, 700, 600}},
        {420, -7, 400, 300, {400, 72, 820, 522}},
        // 10 by 10 grows to the 380 by 220 minimum around the same centre
        {10, 10, 400, 300, {215, 195, 595, 415}},
        {420, 320, 20, 30, {20, 30, 440, 350}},
        {420, 320, work.right - 100, work.bottom - 100,
         {work.right - 420, work.bottom - 320, work.right, work.bottom}},
        {420, 320, work.left - 50, work.top - 60, {work.left, work.top, work.left + 420, work.top + 320}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                     std::to_string(c.left) + "," + std::to_string(c.top));
        // A new dialog for each case, so that a size set in one case cannot serve as the fallback
        // in the next.
        DialogReference dialog(library.NewDialog());
        ASSERT_EQ(S_OK, dialog->SetSize(c.width, c.height));
        RECT rect = {};
        DialogDriver driver(caption, [&](HWND window) {
            rect = WindowRect(window);
            Perform(window, DialogAction::ClickClose);
        });
        EXPECT_EQ(LicenseRefused, dialog->ShowText(nullptr, c.left, c.top, caption.c_str(), "Terms."));
        ASSERT_TRUE(driver.Found());
        EXPECT_EQ(c.expected, rect);
    }
}

// A user without a mouse. The focus starts in the text; Tab moves it to the buttons in turn and
// back to the text, Enter presses only the button that has the focus, Alt and a button's
// underlined letter press that button, and Escape declines from anywhere. Enter in the text
// must do nothing: the keys after it decide.
TEST_F(PalometTest, KeyboardAloneAcceptsOrDeclines)
{
    const Key tab{VK_TAB, false}, enter{VK_RETURN, false}, escape{VK_ESCAPE, false};
    // The virtual-key code of a letter is its capital in ASCII, so the letter has to be passed in
    // upper case.
    const auto alt = [](char letter) { return Key{static_cast<WORD>(letter), true}; };
    const int32_t acceptMode = LicenseAcceptMode | LicenseFixedPitch;
    struct Case {
        const char* keys;
        int32_t options;
        std::vector<Key> sequence;
        int32_t outcome;
    };
    // In accept mode Tab goes from the text to accept, to refuse and back to the text, so the
    // fourth Tab is on accept again. Alt+X belongs to no button and must leave the dialog open for
    // the Alt+A behind it.
    const std::vector<Case> cases = {
        {"Tab Enter", acceptMode, {tab, enter}, LicenseAccepted},
        {"Tab Tab Enter", acceptMode, {tab, tab, enter}, LicenseRefused},
        {"Tab Tab Tab Tab Enter", acceptMode, {tab, tab, tab, tab, enter}, LicenseAccepted},
        {"Enter Tab Enter", acceptMode, {enter, tab, enter}, LicenseAccepted},
        {"Enter Tab Tab Enter", acceptMode, {enter, tab, tab, enter}, LicenseRefused},
        {"Alt+A", acceptMode, {alt('A')}, LicenseAccepted},
        {"Alt+N", acceptMode, {alt('N')}, LicenseRefused},
        {"Alt+X Alt+A", acceptMode, {alt('X'), alt('A')}, LicenseAccepted},
        {"Tab Escape", acceptMode, {tab, escape}, LicenseRefused},
        {"Escape", acceptMode, {escape}, LicenseRefused},
        {"Tab Enter, one button", LicenseFixedPitch, {tab, enter}, LicenseRefused},
        {"Alt+C, one button", 0, {alt('C')}, LicenseRefused},
    };
    const std::string file = WriteLicense("Terms.\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        DialogReference dialog(library.NewDialog());
        ASSERT_EQ(S_OK, dialog->SetOptions(c.options));
        // Needed beside the outcome: the fallback WM_CLOSE also gives LicenseRefused, so a case
        // that expects a refusal would pass even if its keys had done nothing.
        bool closedByKeys = false;
        DialogDriver driver(caption, [&](HWND window) {
            PressKeys(window, c.sequence);
            closedByKeys = WaitUntilGone(window);
            // Without this the dialog would stay open and ShowFile would never return, so one
            // failing case would hang the whole run.
            if (!closedByKeys) Perform(window, DialogAction::CloseMessage);
        });
        EXPECT_EQ(c.outcome, dialog->ShowFile(nullptr, 100, 100, caption.c_str(), file.c_str()));
        ASSERT_TRUE(driver.Found());
        EXPECT_TRUE(closedByKeys) << "the keys left the dialog open";
    }
}

// Well past the 32K characters at which a multi-line edit control stops by default.
TEST_F(PalometTest, LongTextIsShownWhole)
{
    std::string text;
    // The numbers make the lines differ, so a piece that is missing, repeated or out of place
    // shows up in the comparison.
    for (int line = 0; text.size() < 200000; ++line) text += "Clause " + std::to_string(line) + " of the licence.\n";
    const std::string file = WriteLicense(text);
    DialogReference dialog(library.NewDialog());
    std::string shown;
    DialogDriver driver(caption, [&](HWND window) {
        shown = WindowText(GetDlgItem(window, PalometTextId));
        Perform(window, DialogAction::Escape);
    });
    EXPECT_EQ(LicenseRefused, dialog->ShowFile(nullptr, 10, 10, caption.c_str(), file.c_str()));
    ASSERT_TRUE(driver.Found());
    std::string expected;
    // The file has bare LF line ends and the control shows CRLF, so the expected text is longer
    // than the file by one character a line.
    for (const char c : text) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(expected.size(), shown.size());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts, more than 200,000
    // characters each, on a failure. The sizes above give the first hint instead.
    EXPECT_TRUE(shown == expected);
}

TEST_F(PalometTest, ParentIsDisabledWhileTheDialogShows)
{
    // The parent belongs to the test's thread, the same one that blocks in ShowText. Its class is
    // one of the system's own, so none has to be registered.
    const UniqueWindow parentWindow(CreateWindowExA(0, "STATIC", "Parent", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100,
                                                    nullptr, nullptr, nullptr, nullptr));
    const HWND parent = parentWindow.get();
    ASSERT_NE(nullptr, parent);
    DialogReference dialog(library.NewDialog());
    // Starts as true, so the check for a disabled parent fails if the driver never looked.
    bool parentEnabled = true;
    HWND owner = nullptr;
    DialogDriver driver(caption, [&](HWND window) {
        parentEnabled = IsWindowEnabled(parent) != FALSE;
        owner = GetWindow(window, GW_OWNER);
        Perform(window, DialogAction::ClickClose);
    });
    EXPECT_EQ(LicenseRefused, dialog->ShowText(parent, 10, 10, caption.c_str(), "Terms."));
    ASSERT_TRUE(driver.Found());
    EXPECT_FALSE(parentEnabled);
    EXPECT_EQ(parent, owner);
    // The parent must be usable again once ShowText has returned, or the program behind the dialog
    // would stay dead to input.
    EXPECT_TRUE(IsWindowEnabled(parent));
}

// The help button is offered while a handler is set; pressing it leaves the dialog open.
TEST_F(PalometTest, HelpButtonShowsWithAHandlerAndKeepsTheDialogOpen)
{
    // Declared before the dialog so that it is destroyed after it: the dialog's last Release still
    // calls the handler.
    CountedHandler handler;
    DialogReference dialog(library.NewDialog());
    ASSERT_EQ(S_OK, dialog->SetOptions(LicenseAcceptMode));
    ASSERT_EQ(S_OK, dialog->SetHelpHandler(&handler, 42));
    std::string helpText;
    bool openAfterHelp = false;
    DialogDriver driver(caption, [&](HWND window) {
        helpText = ControlText(window, PalometHelpId);
        // SendMessageA returns only when the window's thread has dealt with the click, so the next
        // line sees what the click did to the dialog.
        SendMessageA(GetDlgItem(window, PalometHelpId), BM_CLICK, 0, 0);
        openAfterHelp = IsWindow(window) && IsWindowVisible(window);
        Perform(window, DialogAction::ClickAccept);
    });
    EXPECT_EQ(LicenseAccepted, dialog->ShowText(nullptr, 10, 10, caption.c_str(), "Terms."));
    ASSERT_TRUE(driver.Found());
    EXPECT_EQ("&Help", helpText);
    EXPECT_TRUE(openAfterHelp);
}

// A program that quits while the dialog shows gets the dialog closed as a refusal and still
// finds its WM_QUIT afterwards.
TEST_F(PalometTest, QuitMessageClosesTheDialogAndIsKept)
{
    // Taken here because the lambda runs on the driver's thread, where the same call would name
    // the wrong thread.
    const DWORD dialogThread = GetCurrentThreadId();
    DialogReference dialog(library.NewDialog());
    // The lambda does nothing to the window itself, so WM_QUIT alone has to end ShowText. The 5 is
    // the exit code, which arrives as wParam.
    DialogDriver driver(caption, [&](HWND) { PostThreadMessageA(dialogThread, WM_QUIT, 5, 0); });
    EXPECT_EQ(LicenseRefused, dialog->ShowText(nullptr, 10, 10, caption.c_str(), "Terms."));
    ASSERT_TRUE(driver.Found());
    MSG message = {};
    // Taking the message out also protects the tests that follow: left in the queue of this
    // thread, it would close their dialogs as well.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(5u, message.wParam);
}

// The window class goes with the window: a class left registered would keep the window
// procedure of a library that the engine unloads after every licence element.
TEST(PalometLibraryTest, DialogShowsAgainAfterTheLibraryIsReloaded)
{
    const std::string caption = TestCaption();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The library belongs to the round, so the second round loads it again. The PalometTest
        // fixture is not used because its own library member would keep the module loaded through
        // both rounds.
        PalometLibrary library;
        {
            // The inner block releases the dialog while the code of the library is still loaded.
            DialogReference dialog(library.NewDialog());
            DialogDriver driver(caption, [](HWND window) { Perform(window, DialogAction::ClickClose); });
            EXPECT_EQ(LicenseRefused, dialog->ShowText(nullptr, 10, 10, caption.c_str(), "Terms."));
            ASSERT_TRUE(driver.Found());
        }
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        // Asked while the module is still loaded, because the class is looked up under its handle.
        // A class still found here was not unregistered when the window went.
        EXPECT_FALSE(GetClassInfoExA(library.Module(), PalometWindowClass, &windowClass));
    }
}
