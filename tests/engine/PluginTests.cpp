// Plug-in elements through the real library: COM servers registered by the real Halvern.dll,
// and licences shown through a recording stand-in for the licence dialog plug-in
// (tests/helpers/LicenseStandIn.cpp). Every plug-in and server is copied into the installation
// folder, so a module handle for its path after the run means the engine left it loaded.
#include <gtest/gtest.h>

#include <windows.h>

#include "DynamicLibrary.h"
#include "IntfHalvern.h"
#include "IntfPalomet.h"
#include "ScriptFixture.h"
#include "TestSupport.h"

namespace {

const char* const LicenseVariables[] = {"LICENSE_OUTCOME", "LICENSE_FAIL", "LICENSE_CREATE"};

// Splits on CRLF and treats the last one as an ending, not a separator: "a\r\nb\r\n" gives "a"
// from 0 to 1, "b" from 3 to 4, then start is 6, the size, and the loop stops without an empty
// line. Text after the last CRLF still counts as a line, because end is then set to the size and
// start moves past it. Empty text gives an empty list.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::string::size_type start = 0, end; start < text.size(); start = end + 2) {
        end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// SetUp copies this list and ExpectAllUnloaded checks it, so a library added here is both
// available to scripts and watched for being left loaded.
const char* const PluginFiles[] = {"Halvern.dll", "TestComServer.dll", "FailingComServer.dll", "LicenseStandIn.dll"};

// The licence dialog is centred on the screen. The engine tests run without an X display, where
// Wine's screen is always this size (see tests/CMakeLists.txt), so every position is known.
constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;

class PluginRun : public ScriptFixture {
protected:
    // The blank in the folder name makes the paths in these tests carry a space through the
    // script, the macro and the loader. The four strings are built in this order from the base
    // class's scratch folder, and licenseText needs app to be set before it.
    std::string app = scratch / "App Dir";
    std::string serverRecord = scratch / "servers.txt";
    std::string licenseRecord = scratch / "license.txt";
    std::string licenseText = app + "\\License.txt";

    // A fatal failure here makes GoogleTest skip the test body but still call TearDown. The screen
    // is checked first because the expected dialog positions are fixed numbers that hold for this
    // size alone.
    void SetUp() override
    {
        ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), ScreenWidth) << "the tests need Wine's screen without a display";
        ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), ScreenHeight) << "the tests need Wine's screen without a display";
        CreateDirectoryA(app.c_str(), nullptr);
        for (const char* name : PluginFiles) ASSERT_TRUE(CopyBuiltFile(name, InApp(name))) << name;
        // The libraries run inside this process, so they learn from its environment where to write
        // their records. The variables must be set before the first run.
        SetEnvironmentVariableA("COMSERVER_RECORD", serverRecord.c_str());
        SetEnvironmentVariableA("LICENSE_RECORD", licenseRecord.c_str());
        ResetLicenseVariables();
    }

    void TearDown() override
    {
        SetEnvironmentVariableA("COMSERVER_RECORD", nullptr);
        SetEnvironmentVariableA("LICENSE_RECORD", nullptr);
        ResetLicenseVariables();
    }

    // A null value removes the variable instead of setting it to an empty text.
    static void ResetLicenseVariables()
    {
        for (const char* name : LicenseVariables)
            SetEnvironmentVariableA(name, nullptr);
    }

    std::string InApp(const std::string& name) const { return app + "\\" + name; }

    // The results are ignored on purpose: before the first run, or after one that called nothing,
    // there is no file to delete.
    void ClearRecords()
    {
        DeleteFileA(serverRecord.c_str());
        DeleteFileA(licenseRecord.c_str());
    }

    // The script has no instpath, so the folder reaches the engine through RunInstall and [Install
    // Path] stands for it.
    VarnelBool Install(const std::string& body)
    {
        WriteScript(Qiv("version=\"205\" name=\"P\" instpathedit=\"1\"", body));
        ClearRecords();
        return RunInstall(app);
    }

    // Unlike the install script this one must name the folder itself, because RunUninstall takes
    // no folder and the elements still refer to [Install Path].
    VarnelBool Uninstall(const std::string& body)
    {
        WriteScript(Qiv("version=\"205\" id=\"VarnelPluginTest\" name=\"P\" instpath=\"" + app + "\"", body));
        ClearRecords();
        return RunUninstall();
    }

    // A <license> element of the recording stand-in for the licence text, with Parameters.
    static std::string Licence(const std::string& parameters)
    {
        // The parameters are joined directly to the closing quote of dll, so a non-empty text must
        // start with a blank: " accept=\"1\"" gives a dll attribute, a blank and then accept.
        return "<license dll=\"[Install Path]\\LicenseStandIn.dll\"" + parameters +
               ">[Install Path]\\License.txt</license>\r\n";
    }

    // An install run of one licence element, its text written afresh.
    VarnelBool InstallLicence(const std::string& parameters)
    {
        // An accepted licence has its text deleted unless keepfile keeps it, so a loop over cases
        // would find the file gone from the second case on.
        WriteWholeFile(licenseText, "Terms\r\n");
        return Install(Licence(parameters));
    }

    // No record file means that no server wrote anything in the run, which is reported as an empty
    // list and not as an error.
    std::vector<std::string> ServerCalls() const
    {
        return FileExists(serverRecord) ? Lines(ReadWholeFile(serverRecord)) : std::vector<std::string>{};
    }
    std::vector<std::string> LicenseCalls() const
    {
        return FileExists(licenseRecord) ? Lines(ReadWholeFile(licenseRecord)) : std::vector<std::string>{};
    }

    // No plug-in or server of the installation folder is left loaded in this process.
    void ExpectAllUnloaded() const
    {
        // GetModuleHandleA looks the full path up among the loaded modules and adds no reference,
        // so the check itself keeps nothing loaded. It also works when the file has been deleted
        // meanwhile.
        for (const char* name : PluginFiles)
            EXPECT_EQ(GetModuleHandleA(InApp(name).c_str()), nullptr) << name << " is still loaded";
    }
};

// As with Licence, non-empty parameters start with a blank. The server is a bare file name; the
// engine expands the macro in front of it.
std::string ComServer(const std::string& parameters, const std::string& server)
{
    return "<comsvr" + parameters + ">[Install Path]\\" + server + "</comsvr>\r\n";
}

}  // namespace

// The same element goes through an install and then an uninstall. No value or 0 selects the
// install, 1 the uninstall, and the other values neither run. 256 and 257 have the low bytes 0 and
// 1, so reading just one byte would wrongly pick a run for them.
TEST_F(PluginRun, ComServerActsInTheRunItsWholeUninstallValueSelects)
{
    const std::string server = InApp("TestComServer.dll");
    struct Case {
        const char* uninstall;
        bool atInstall;
        bool atUninstall;
    };
    const std::vector<Case> cases = {
        {"", true, false},
        {" uninstall=\"0\"", true, false},
        {" uninstall=\"1\"", false, true},
        {" uninstall=\"2\"", false, false},
        {" uninstall=\"-1\"", false, false},
        {" uninstall=\"256\"", false, false},  // the whole value counts, not its low byte
        {" uninstall=\"257\"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uninstall);
        const std::string element = ComServer(c.uninstall, "TestComServer.dll");

        ASSERT_EQ(Install(element), VarnelTrue) << lib.ErrorStr();
        if (c.atInstall) {
            EXPECT_EQ(VarnelLibrary::messages.back(), "Registered COM Server DLL \"" + server + "\"");
            // The whole list is compared, so a second call to the server, or a call with a path
            // that is not fully expanded, fails the test.
            EXPECT_EQ(ServerCalls(), std::vector<std::string>{"DllRegisterServer " + server});
        } else {
            // The two messages are the lines a run opens with, the project's name and its folder.
            // A third would have come from the element.
            EXPECT_EQ(VarnelLibrary::messages.size(), 2u) << "a skipped element reports nothing";
            EXPECT_TRUE(ServerCalls().empty());
        }
        ExpectAllUnloaded();

        ASSERT_EQ(Uninstall(element), VarnelTrue) << lib.ErrorStr();
        if (c.atUninstall) {
            EXPECT_EQ(VarnelLibrary::messages.back(), "Un-registered COM Server DLL \"" + server + "\"");
            EXPECT_EQ(ServerCalls(), std::vector<std::string>{"DllUnregisterServer " + server});
        } else {
            EXPECT_EQ(VarnelLibrary::messages.size(), 2u);
            EXPECT_TRUE(ServerCalls().empty());
        }
        ExpectAllUnloaded();
    }
}

// The three bad servers stand before the good one in the script, so the good one is registered
// only if the run goes on past each kind of failure.
TEST_F(PluginRun, ServerThatWillNotRegisterIsAWarningAndTheRunGoesOn)
{
    // A server that fails its own registration, one that is missing, and a library without the
    // entry point all get the warning; the good server after them is still registered.
    const std::string good = InApp("TestComServer.dll");
    const std::string failing = InApp("FailingComServer.dll");
    const std::vector<std::string> bad = {failing, InApp("Missing.dll"), InApp("LicenseStandIn.dll")};
    struct Run {
        const char* uninstall;
        const char* warning;
        const char* success;
        const char* entry;
    };
    const std::vector<Run> runs = {
        {"0", "WARNING: Couldn't register COM Server DLL ", "Registered COM Server DLL \"", "DllRegisterServer "},
        {"1", "WARNING: Couldn't un-register COM Server DLL ", "Un-registered COM Server DLL \"",
         "DllUnregisterServer "},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.uninstall);
        const std::string parameters = std::string(" uninstall=\"") + run.uninstall + "\"";
        const std::string body = ComServer(parameters, "FailingComServer.dll") + ComServer(parameters, "Missing.dll") +
                                 ComServer(parameters, "LicenseStandIn.dll") +
                                 ComServer(parameters, "TestComServer.dll");
        // One side is made a std::string so that the texts are compared; two char pointers would
        // be compared by address.
        const VarnelBool result = run.uninstall == std::string("0") ? Install(body) : Uninstall(body);
        ASSERT_EQ(result, VarnelTrue) << lib.ErrorStr();

        // The opening lines are copied from the actual messages, which leaves the comparison to
        // the order and wording of the element reports: three warnings, then one success. A
        // warning ends with the bare path, while the success line closes a quote after it.
        std::vector<std::string> expected(VarnelLibrary::messages.begin(), VarnelLibrary::messages.begin() + 2);
        for (const std::string& server : bad)
            expected.push_back(run.warning + server);
        expected.push_back(run.success + good + "\"");
        EXPECT_EQ(VarnelLibrary::messages, expected);
        // The failing server appears because its entry point was reached before it reported
        // failure. The missing file and the library without the entry point leave no line, so two
        // calls remain from four elements.
        EXPECT_EQ(ServerCalls(), (std::vector<std::string>{run.entry + failing, run.entry + good}));
        ExpectAllUnloaded();
    }
}

// A missing server is just a warning, but without Halvern.dll no server can be registered, so here
// the run fails. The error names the plug-in and not the server, which is present.
TEST_F(PluginRun, MissingRegistrationPluginEndsEitherRun)
{
    ASSERT_TRUE(DeleteFileA(InApp("Halvern.dll").c_str()));
    const std::string message = "Can't find DLL " + InApp("Halvern.dll");

    EXPECT_EQ(Install(ComServer("", "TestComServer.dll") + ComServer("", "TestComServer.dll")), VarnelFalse);
    EXPECT_EQ(lib.ErrorStr(), message);
    EXPECT_EQ(Uninstall(ComServer(" uninstall=\"1\"", "TestComServer.dll")), VarnelFalse);
    EXPECT_EQ(lib.ErrorStr(), message);
    EXPECT_TRUE(ServerCalls().empty());

    // An element of neither run never looks for the plug-in.
    EXPECT_EQ(Install(ComServer(" uninstall=\"2\"", "TestComServer.dll")), VarnelTrue) << lib.ErrorStr();
    ExpectAllUnloaded();
}

// The position is half of what the dialog leaves free: (1024 - 420) / 2 = 302 and (768 - 320) / 2
// = 224. "Deleted" has to come before "Unloaded", since the dialog's own code, its release
// included, lies in the library that is being unloaded.
TEST_F(PluginRun, LicenceInAcceptModeIsCentredAndItsTextDeletedWhenAccepted)
{
    ASSERT_EQ(InstallLicence(" keepfile=\"0\" accept=\"1\" width=\"420\" height=\"320\""), VarnelTrue)
        << lib.ErrorStr();

    EXPECT_EQ(LicenseCalls(), (std::vector<std::string>{
                                  "Loaded",
                                  "SetOptions 17",
                                  "SetSize 420 320",
                                  "ShowFile 0 302 224 License " + licenseText,
                                  "Deleted",
                                  "Unloaded",
                              }));
    EXPECT_EQ(VarnelLibrary::messages.back(), "License accepted");
    EXPECT_FALSE(FileExists(licenseText));
    ExpectAllUnloaded();
}

TEST_F(PluginRun, EachElementLoadsItsPluginAfreshAndReleasesItBeforeUnloading)
{
    WriteWholeFile(licenseText, "Terms\r\n");
    // keepfile is needed because both elements show the same text; without it the first would
    // delete the file and the second could not display it. The size equals the screen's, which
    // gives the position 0 0.
    const std::string element = Licence(" keepfile=\"1\" width=\"1024\" height=\"768\"");
    ASSERT_EQ(Install(element + element), VarnelTrue) << lib.ErrorStr();
    const std::vector<std::string> once = {
        "Loaded",
        "SetOptions 16",
        "SetSize 1024 768",
        "ShowFile 0 0 0 License " + licenseText,
        "Deleted",
        "Unloaded",
    };
    std::vector<std::string> twice = once;
    // Two complete sequences in a row show that the second element neither reuses the first one's
    // object nor finds its library still loaded.
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(LicenseCalls(), twice);
    EXPECT_EQ(VarnelLibrary::messages.back(), "License accepted");
}

// Outcome 0 accepts in both modes. Outcome 1 refuses when accept is on and still accepts when it
// is off, and the other outcomes are display errors in either mode. The accept flag is judged by
// its low byte, unlike the uninstall value of a server: 256 has the low byte 0 and gives options
// 16, while -1 has 255 and gives 17.
TEST_F(PluginRun, OutcomeOfTheDialogDecidesTheRun)
{
    struct Case {
        const char* accept;
        const char* outcome;
        const char* options;
        const char* error;  // null: "License accepted" is reported
    };
    const std::vector<Case> cases = {
        {"1", "0", "SetOptions 17", nullptr},
        {"1", "1", "SetOptions 17", "User refused license"},
        {"0", "0", "SetOptions 16", nullptr},
        {"0", "1", "SetOptions 16", nullptr},  // the single button, or the dialog closed
        {"256", "1", "SetOptions 16", nullptr},
        {"-1", "1", "SetOptions 17", "User refused license"},
        {"1", "2", "SetOptions 17", "Can't display license"},
        {"0", "2", "SetOptions 16", "Can't display license"},
        {"0", "-1", "SetOptions 16", "Can't display license"},
        {"1", "0x80004005", "SetOptions 17", "Can't display license"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("accept ") + c.accept + ", outcome " + c.outcome);
        SetEnvironmentVariableA("LICENSE_OUTCOME", c.outcome);
        const VarnelBool result = InstallLicence(std::string(" accept=\"") + c.accept + "\"");
        const std::vector<std::string> calls = LicenseCalls();
        // This must be fatal, because the lines below index into the list and a shorter one would
        // be read past its end.
        ASSERT_EQ(calls.size(), 6u);
        EXPECT_EQ(calls[1], c.options);
        EXPECT_EQ(calls[4], "Deleted");
        EXPECT_EQ(calls[5], "Unloaded");
        if (c.error) {
            EXPECT_EQ(result, VarnelFalse);
            EXPECT_EQ(lib.ErrorStr(), std::string(c.error));
            EXPECT_TRUE(FileExists(licenseText)) << "a licence not accepted keeps its text";
        } else {
            EXPECT_EQ(result, VarnelTrue) << lib.ErrorStr();
            EXPECT_EQ(VarnelLibrary::messages.back(), "License accepted");
            EXPECT_FALSE(FileExists(licenseText));
        }
        ExpectAllUnloaded();
    }
}

TEST_F(PluginRun, SilentInstallAcceptsTheLicenceWithoutLoadingThePlugin)
{
    struct Case {
        const char* parameters;
        bool kept;
    };
    const std::vector<Case> cases = {{" accept=\"1\"", false}, {" accept=\"1\" keepfile=\"1\"", true}, {"", false}};
    // Set once for the three runs of the loop, so the option has to last from one run to the next
    // until it is set again.
    lib.SetRunOptions(VarnelOptionSilent);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        ASSERT_EQ(InstallLicence(c.parameters), VarnelTrue) << lib.ErrorStr();
        EXPECT_EQ(LicenseCalls(), std::vector<std::string>{}) << "no dialog in a silent install";
        EXPECT_EQ(VarnelLibrary::messages.back(), "License accepted without being shown: the install is silent");
        EXPECT_EQ(FileExists(licenseText), c.kept);
        ExpectAllUnloaded();
    }
    lib.SetRunOptions(0);
    // An outcome of 1 with accept on is a refusal, so a failing run shows that the dialog is
    // consulted again once the option is cleared.
    SetEnvironmentVariableA("LICENSE_OUTCOME", "1");
    EXPECT_EQ(InstallLicence(" accept=\"1\""), VarnelFalse) << "the flag is the run's, not for good";
    EXPECT_EQ(lib.ErrorStr(), std::string(VarnelLicenseRefusedText));
}

// The flag counts by its low byte: 256 is 0 and the text goes, 257 is 1 and it stays.
TEST_F(PluginRun, KeepFileLeavesTheLicenceText)
{
    struct Case {
        const char* keepfile;
        bool kept;
    };
    const std::vector<Case> cases = {{"", false}, {" keepfile=\"0\"", false}, {" keepfile=\"1\"", true},
                                     {" keepfile=\"256\"", false}, {" keepfile=\"257\"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keepfile);
        ASSERT_EQ(InstallLicence(c.keepfile), VarnelTrue) << lib.ErrorStr();
        EXPECT_EQ(FileExists(licenseText), c.kept);
    }
}

// The position is (screen - size) / 2, rounded towards zero: width 1025 gives -1 / 2 = 0 and 1027
// gives -3 / 2 = -1, where rounding down would give -1 and -2. A size not given counts as 0, hence
// 512 and 384.
TEST_F(PluginRun, ScriptSizePlacesTheDialogEvenOffScreen)
{
    struct Case {
        const char* size;
        int width;
        int height;
        int64_t left;  // worked out by hand for the 1024 by 768 screen
        int64_t top;
    };
    // The last row needs more than 32 bits on the way: 768 + 2147483648 = 2147484416, and half of
    // it is 1073742208. The smallest int is written as -2147483647 - 1 because 2147483648 does not
    // fit an int literal.
    const std::vector<Case> cases = {
        {"", 0, 0, 512, 384},
        {" width=\"1025\"", 1025, 0, 0, 384},
        {" width=\"1027\" height=\"771\"", 1027, 771, -1, -1},
        {" width=\"-20\" height=\"-2\"", -20, -2, 522, 385},
        {" width=\"2147483647\" height=\"-2147483648\"", 2147483647, -2147483647 - 1, -1073741311, 1073742208},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ASSERT_EQ(InstallLicence(c.size), VarnelTrue) << lib.ErrorStr();
        const std::vector<std::string> calls = LicenseCalls();
        ASSERT_EQ(calls.size(), 6u);
        EXPECT_EQ(calls[2], "SetSize " + std::to_string(c.width) + " " + std::to_string(c.height));
        EXPECT_EQ(calls[3], "ShowFile 0 " + std::to_string(c.left) + " " + std::to_string(c.top) + " License " +
                                licenseText);
    }
}

TEST_F(PluginRun, UnreadableLicenceTextCannotBeDisplayed)
{
    // The script is written out here because InstallLicence would create the text first. The
    // engine still loads the plug-in and passes the path on, so the failure is met in ShowFile and
    // the dialog is released afterwards.
    EXPECT_EQ(Install("<license dll=\"[Install Path]\\LicenseStandIn.dll\">[Install Path]\\Missing.txt</license>\r\n"),
              VarnelFalse);
    EXPECT_STREQ(lib.ErrorStr(), "Can't display license");
    const std::vector<std::string> calls = LicenseCalls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[3], "ShowFile 0 512 384 License " + InApp("Missing.txt"));
    EXPECT_EQ(calls[4], "Deleted");
    ExpectAllUnloaded();
}

TEST_F(PluginRun, PluginThatCannotBeUsedEndsTheRunAndIsUnloaded)
{
    struct Case {
        const char* dll;
        const char* create;  // LICENSE_CREATE for the stand-in, or null
        std::string error;
        std::vector<std::string> calls;  // what the stand-in saw
    };
    const std::vector<std::string> untouched;
    // There is no "Deleted" between the two, because creation failed and no dialog existed to be
    // released.
    const std::vector<std::string> loadedOnly = {"Loaded", "Unloaded"};
    const std::vector<Case> cases = {
        {"NoSuch.dll", nullptr, "Can't find DLL " + InApp("NoSuch.dll"), untouched},
        {"License.txt", nullptr, "Can't find DLL " + InApp("License.txt"), untouched},
        {"TestComServer.dll", nullptr, "Can't find function CreateIntfObject in DLL " + InApp("TestComServer.dll"),
         untouched},
        {"Halvern.dll", nullptr, "Requested interface is not supported by " + InApp("Halvern.dll"), untouched},
        {"LicenseStandIn.dll", "refuse", "Requested interface is not supported by " + InApp("LicenseStandIn.dll"),
         loadedOnly},
        {"LicenseStandIn.dll", "empty", "Requested interface is not supported by " + InApp("LicenseStandIn.dll"),
         loadedOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dll);
        WriteWholeFile(licenseText, "Terms\r\n");
        // A null setting removes the variable, so a case does not inherit the one before it.
        SetEnvironmentVariableA("LICENSE_CREATE", c.create);
        // The run element after the licence names a program that does not exist. If the engine
        // went on to it, the error would not be the one the case expects.
        EXPECT_EQ(Install(std::string("<license dll=\"[Install Path]\\") + c.dll +
                          "\">[Install Path]\\License.txt</license>\r\n<run path=\"C:\\x\">never.exe</run>\r\n"),
                  VarnelFalse);
        EXPECT_EQ(lib.ErrorStr(), c.error);
        EXPECT_EQ(LicenseCalls(), c.calls);
        EXPECT_TRUE(FileExists(licenseText));
        ExpectAllUnloaded();
    }
}

// Settings the dialog refuses, or that the engine cannot even read, end the run; the dialog is
// released and its library unloaded all the same.
TEST_F(PluginRun, RefusedSettingsEndTheRunAfterReleasingTheDialog)
{
    struct Case {
        const char* label;
        const char* failing;  // the stand-in's method that fails (LICENSE_FAIL), or null
        std::string parameters;
        std::string error;
        std::vector<std::string> calls;
    };
    const std::string refused = "The license dialog refused its settings";
    const std::string sized = " accept=\"1\" width=\"420\" height=\"320\"";
    // Each list stops at the step that failed: refused options mean that SetSize is not called,
    // and a width that is no number is found after SetOptions but before SetSize. That last case
    // has no accept, hence 16 instead of 17.
    const std::vector<Case> cases = {
        {"options refused", "SetOptions", sized, refused, {"Loaded", "SetOptions 17", "Deleted", "Unloaded"}},
        {"size refused", "SetSize", sized, refused,
         {"Loaded", "SetOptions 17", "SetSize 420 320", "Deleted", "Unloaded"}},
        {"size not an integer", nullptr, " width=\"wide\"", "'wide' is not a valid integer value",
         {"Loaded", "SetOptions 16", "Deleted", "Unloaded"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetEnvironmentVariableA("LICENSE_FAIL", c.failing);
        EXPECT_EQ(InstallLicence(c.parameters), VarnelFalse);
        EXPECT_EQ(lib.ErrorStr(), c.error);
        EXPECT_EQ(LicenseCalls(), c.calls);
        EXPECT_TRUE(FileExists(licenseText));
        ExpectAllUnloaded();
    }
}

namespace {

// Halvern.dll loaded directly from the test programs' folder, for its COM contract alone.
class HalvernPlugin : public ::testing::Test {
protected:
    // The module is declared before create because create is looked up in it. An object taken from
    // create must be released inside the test body, while the library that holds its code is still
    // loaded.
    UniqueModule module = LoadDynamicLibrary(TestProgramFolder() + "\\Halvern.dll");
    TCreateIntfObject create = module ? FindExportAs<TCreateIntfObject>(module.get(), "CreateIntfObject") : nullptr;

    // Covers both a library that did not load and one without the export, since create is null in
    // either case, and keeps the tests from calling through it.
    void SetUp() override { ASSERT_NE(create, nullptr); }
};

}  // namespace

// The count runs 1 after create, 2 after AddRef and 3 after the successful QueryInterface; the
// three releases then return 2, 1 and 0. The refused queries in between must not change it, or the
// last two numbers would be off.
TEST_F(HalvernPlugin, HandsOutTheRegistrarWithCountedReferences)
{
    void* object = nullptr;
    ASSERT_EQ(create(&IID_IComServerRegistrar, &object), S_OK);
    auto* registrar = static_cast<IComServerRegistrar*>(object);
    EXPECT_EQ(registrar->AddRef(), 2u);

    void* unknown = nullptr;
    ASSERT_EQ(registrar->QueryInterface(IID_IUnknown, &unknown), S_OK);
    // COM requires one object to answer with the same IUnknown pointer each time; here it is also
    // the pointer that create returned.
    EXPECT_EQ(unknown, object);
    EXPECT_EQ(static_cast<IUnknown*>(unknown)->Release(), 2u);

    // Starts as a non-null pointer so that the check for null proves the refused query cleared it.
    void* other = &unknown;
    EXPECT_EQ(registrar->QueryInterface(IID_ILicenseDialog, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(registrar->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    // A negative HRESULT is a failure; the exact code for a null path is left open.
    EXPECT_LT(registrar->RegisterServer(nullptr), 0);
    EXPECT_EQ(registrar->Release(), 1u);
    EXPECT_EQ(registrar->Release(), 0u);
}

TEST_F(HalvernPlugin, RefusesOtherInterfacesAndEmptyArguments)
{
    // The variable holds its own address just to be non-null, and it is set again before the next
    // call. A refusal must clear the output, also when the interface id itself is null.
    void* object = &object;
    EXPECT_EQ(create(&IID_ILicenseDialog, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    object = &object;
    EXPECT_EQ(create(nullptr, &object), E_POINTER);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(create(&IID_IComServerRegistrar, nullptr), E_POINTER);

    // IUnknown alone is a fair request too: the same object answers for both.
    ASSERT_EQ(create(&IID_IUnknown, &object), S_OK);
    // A release that returns 0 shows that create handed out exactly one reference.
    EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u);
}

// The registrar returns the server's own HRESULT when its entry point was reached, here E_FAIL.
// When it was not, the Windows error is wrapped instead, which tells a missing file from a missing
// entry point.
TEST_F(HalvernPlugin, PassesOnTheServersOwnResult)
{
    ScratchFolder scratch;
    void* object = nullptr;
    ASSERT_EQ(create(&IID_IComServerRegistrar, &object), S_OK);
    auto* registrar = static_cast<IComServerRegistrar*>(object);
    const std::string folder = TestProgramFolder();
    EXPECT_EQ(registrar->RegisterServer((folder + "\\TestComServer.dll").c_str()), S_OK);
    EXPECT_EQ(registrar->UnregisterServer((folder + "\\TestComServer.dll").c_str()), S_OK);
    EXPECT_EQ(registrar->RegisterServer((folder + "\\FailingComServer.dll").c_str()), E_FAIL);
    EXPECT_EQ(registrar->UnregisterServer((folder + "\\FailingComServer.dll").c_str()), E_FAIL);
    EXPECT_EQ(registrar->RegisterServer((scratch / "Missing.dll").c_str()), HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(registrar->RegisterServer((folder + "\\LicenseStandIn.dll").c_str()),
              HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND));
    registrar->Release();
    // The registrar must have unloaded the server after calling it, although the registrar's own
    // library is still loaded here.
    EXPECT_EQ(GetModuleHandleA((folder + "\\TestComServer.dll").c_str()), nullptr);
}
