// A license element carried out by the real Varnel.dll with the real Palomet.dll, on the
// virtual screen of the GUI tests (1024 by 768): where the window really opens, and a licence
// accepted from the keyboard alone.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "PalometDriver.h"
#include "TestSupport.h"
#include "UniqueHandle.h"
#include "VarnelApi.h"

namespace {

// The caption the engine gives the licence dialog.
const char* const EngineCaption = "License";

class VarnelInstall {
public:
    VarnelInstall() : module_(LoadLibraryA((TestProgramFolder() + "\\Varnel.dll").c_str()))
    {
        if (!module_) throw std::runtime_error("cannot load Varnel.dll");
        install_ = reinterpret_cast<TInstallProc>(
            reinterpret_cast<void*>(GetProcAddress(module_.get(), InstallExportName)));
        errorStr_ = reinterpret_cast<TErrorStrProc>(
            reinterpret_cast<void*>(GetProcAddress(module_.get(), ErrorStrExportName)));
        if (!install_ || !errorStr_) throw std::runtime_error("Varnel.dll lacks Install or ErrorStr");
    }

    // Runs an install of the script; the error text when it fails, else empty.
    std::string Run(const std::string& script, const std::string& data, const std::string& folder) const
    {
        return install_(script.c_str(), data.c_str(), folder.c_str()) ? "" : std::string("failed: ") + errorStr_();
    }

private:
    UniqueModule module_;
    TInstallProc install_ = nullptr;
    TErrorStrProc errorStr_ = nullptr;
};

}  // namespace

// The engine centres the size from the script; the window keeps that centre with the size it
// really has: the default when no size is given, the minimum for a smaller one.
TEST(LicenseElement, WindowOpensCentredWithTheSizeItReallyHas)
{
    ASSERT_EQ(1024, GetSystemMetrics(SM_CXSCREEN));
    ASSERT_EQ(768, GetSystemMetrics(SM_CYSCREEN));
    struct Case {
        const char* size;  // the element's parameters
        RECT expected;
    };
    const std::vector<Case> cases = {
        {"", {212, 159, 812, 609}},                              // the 600 by 450 default
        {" width=\"420\" height=\"320\"", {302, 224, 722, 544}},  // as asked
        {" width=\"420\"", {302, 159, 722, 609}},
        {" width=\"10\" height=\"10\"", {322, 274, 702, 494}},    // the 380 by 220 minimum
    };
    const VarnelInstall varnel;
    const ScratchFolder scratch;
    const std::string text = scratch / "License.txt";
    const std::string script = scratch / "Install.xml";
    const std::string data = scratch / "data.bin";
    WriteWholeFile(text, "Terms.\r\n");
    WriteWholeFile(data, "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        WriteWholeFile(script, "<qiv version=\"205\" name=\"P\" instpathedit=\"1\">\r\n<license dll=\"" +
                                   TestProgramFolder() + "\\Palomet.dll\" accept=\"1\" keepfile=\"1\"" + c.size +
                                   ">" + text + "</license>\r\n</qiv>\r\n");
        RECT rect = {};
        DialogDriver driver(EngineCaption, [&](HWND window) {
            rect = WindowRect(window);
            PressKeys(window, {{VK_TAB, false}, {VK_RETURN, false}});
        });
        EXPECT_EQ("", varnel.Run(script, data, scratch.Path()));
        ASSERT_TRUE(driver.Found());
        EXPECT_EQ(c.expected, rect);
    }
}

// Escape declines, and in accept mode the engine turns that into the refusal.
TEST(LicenseElement, EscapeRefusesTheLicence)
{
    const VarnelInstall varnel;
    const ScratchFolder scratch;
    const std::string text = scratch / "License.txt";
    WriteWholeFile(text, "Terms.\r\n");
    WriteWholeFile(scratch / "data.bin", "");
    WriteWholeFile(scratch / "Install.xml", "<qiv version=\"205\" name=\"P\" instpathedit=\"1\">\r\n<license dll=\"" +
                                                TestProgramFolder() + "\\Palomet.dll\" accept=\"1\">" + text +
                                                "</license>\r\n</qiv>\r\n");
    DialogDriver driver(EngineCaption, [](HWND window) { PressKeys(window, {{VK_ESCAPE, false}}); });
    EXPECT_EQ("failed: User refused license", varnel.Run(scratch / "Install.xml", scratch / "data.bin", scratch.Path()));
    ASSERT_TRUE(driver.Found());
    EXPECT_TRUE(FileExists(text));
}
