// Varnel.dll's exports called from a 32-bit program, bound through the import library as
// UnInstall.exe binds them, with real __stdcall callbacks: each export must take its arguments
// off the stack itself, and a run that calls back into this program must come back intact.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "RegistryReading.h"
#include "StackCall.h"
#include "UniqueHandle.h"
#include "TestSupport.h"
#include "VarnelImports.h"
#include "VarnelLibrary.h"

namespace {

// Serves as the id and registry subkey name in the script and as the tail of both keys below, so
// the script, the checks and the clean-up stay in step.
const char* const ProjectId = "VarnelI686.Library";
const std::string UserKey = std::string("Software\\") + ProjectId;
const std::string RegistrationKey = std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + ProjectId;
// Both the whole data file and the source of the script's size attribute: 33 bytes here, line end
// included. A new text needs no other change.
const std::string Content = "Installed by the 32-bit library\r\n";

std::string ProjectScript()
{
    // The hkey value is HKEY_CURRENT_USER as a signed 32-bit number: 0x80000001 read as signed is
    // -2147483647. That is why the tests look for UserKey under that root.
    return std::string("<qiv version=\"205\" id=\"") + ProjectId +
           "\" name=\"Varnel i686 library\" instpath=\"[Windows]\\Proposed\" instpathedit=\"2\" uninstall=\"1\">\r\n"
           "<group name=\"Main\" path=\"[Install Path]\" filedeletion=\"1\" dirdeletion=\"1\">\r\n"
           "<file pos=\"0\" size=\"" + std::to_string(Content.size()) + "\" compressed=\"0\">hello.txt</file>\r\n"
           "</group>\r\n"
           "<regrootkey hkey=\"-2147483647\"><regkey name=\"Software\">\r\n"
           "<regkey name=\"" + ProjectId + "\" deletable=\"1\">\r\n"
           "<regdata name=\"InstallPath\" type=\"1\" expmacros=\"1\">[Install Path]</regdata>\r\n"
           "</regkey></regkey></regrootkey>\r\n"
           "</qiv>\r\n";
}

// The test's own expansion of the script's [Windows], to compare with the folder the library
// proposes: C:\Windows would give C:\Windows\Proposed.
std::string WindowsDirectory()
{
    char buffer[MAX_PATH + 1];
    GetWindowsDirectoryA(buffer, MAX_PATH);
    return buffer;
}

// Matches whole lines, case included, wherever they stand in the list, so a run may report other
// messages before, between and after the expected ones.
bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& each : lines)
        if (each == line) return true;
    return false;
}

// The 16-bit result of a run, from the whole of EAX.
VarnelBool RunResult(const TStackCall& call) { return static_cast<VarnelBool>(call.Result); }

void RemoveProjectKeys()
{
    // The results are ignored on purpose: the keys are normally absent before a case and after a
    // completed uninstall.
    DeleteRegistryTree(HKEY_CURRENT_USER, UserKey);
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, RegistrationKey);
}

// Each case starts without the project's keys and leaves none, whether it passes or not.
class Library : public ::testing::Test {
protected:
    // Cleaning beforehand too matters when an earlier run was killed and never reached its
    // TearDown; leftover keys could otherwise satisfy the checks for an install.
    void SetUp() override { RemoveProjectKeys(); }
    void TearDown() override { RemoveProjectKeys(); }
};

}  // namespace

TEST_F(Library, ExportsAreFoundByPlainNameAndMatchTheImportLibrary)
{
    VarnelLibrary lib;
    // Equal addresses show that the pointers held by VarnelLibrary and those bound at link time
    // lead to the same functions, so cases may use either.
    EXPECT_EQ(reinterpret_cast<void*>(lib.Install), reinterpret_cast<void*>(&Install));
    EXPECT_EQ(reinterpret_cast<void*>(lib.UnInstall), reinterpret_cast<void*>(&UnInstall));
    EXPECT_EQ(reinterpret_cast<void*>(lib.ErrorStr), reinterpret_cast<void*>(&ErrorStr));
    EXPECT_EQ(reinterpret_cast<void*>(lib.SetMsgProc), reinterpret_cast<void*>(&SetMsgProc));
    EXPECT_EQ(reinterpret_cast<void*>(lib.SetQueryProc), reinterpret_cast<void*>(&SetQueryProc));
}

TEST_F(Library, InstallAndUninstallRunThroughStdcallExportsAndCallbacks)
{
    ScratchFolder scratch;
    const std::string script = scratch / "Install.xml";
    const std::string data = scratch / "data.bin";
    const std::string typed = scratch / "Typed Folder";
    WriteWholeFile(script, ProjectScript());
    WriteWholeFile(data, Content);
    VarnelLibrary lib;  // clears what the callbacks recorded
    // Differs from the folder the script proposes, so the later checks can tell an install that
    // used the callback's answer from one that ignored it. The blank in the name also takes such a
    // path through the whole run.
    VarnelLibrary::queryAnswer = typed;

    // Under __stdcall the callee removes its own arguments. One 32-bit pointer makes 4 bytes, and
    // the three of Install make 12; any other count would mean the export and its callers disagree
    // on the convention.
    EXPECT_EQ(4u, CallCounted(reinterpret_cast<void*>(&SetMsgProc), {Word(&VarnelLibrary::RecordMessage)}).BytesRemoved);
    EXPECT_EQ(4u, CallCounted(reinterpret_cast<void*>(&SetQueryProc), {Word(&VarnelLibrary::AnswerQuery)}).BytesRemoved);
    const TStackCall install =
        CallCounted(reinterpret_cast<void*>(&Install), {Word(script.c_str()), Word(data.c_str()), Word("")});
    EXPECT_EQ(12u, install.BytesRemoved);
    // Stops the case here on failure, since everything below, the uninstall included, needs the
    // installed files. ErrorStr is called only when the check fails.
    ASSERT_EQ(VarnelTrue, RunResult(install)) << ErrorStr();

    // Comparing the whole list also proves that the question was asked exactly once, with
    // [Windows] already expanded.
    EXPECT_EQ(std::vector<std::string>{WindowsDirectory() + "\\Proposed"}, VarnelLibrary::queries);
    EXPECT_TRUE(Contains(VarnelLibrary::messages, "Project name: Varnel i686 library"));
    EXPECT_TRUE(Contains(VarnelLibrary::messages, "Installation path: " + typed));
    EXPECT_EQ(Content, ReadWholeFile(typed + "\\hello.txt"));
    // The fallback text turns a missing value into a readable mismatch instead of an exception
    // from an empty optional.
    EXPECT_EQ(typed, ReadRegistryString(HKEY_CURRENT_USER, UserKey, "InstallPath").value_or("(missing)"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, RegistrationKey));

    // Drops the install's messages, so the check after the uninstall can be met only by a line
    // from that second run.
    VarnelLibrary::messages.clear();
    // The test never writes this file: the install leaves it in the chosen folder, and the
    // uninstall is driven by it and removes it as well.
    const std::string uninstallScript = typed + "\\UnInstall.xml";
    const TStackCall uninstall = CallCounted(reinterpret_cast<void*>(&UnInstall), {Word(uninstallScript.c_str())});
    EXPECT_EQ(4u, uninstall.BytesRemoved);
    ASSERT_EQ(VarnelTrue, RunResult(uninstall)) << ErrorStr();
    EXPECT_TRUE(Contains(VarnelLibrary::messages, "Uninstalling Project: Varnel i686 library"));
    EXPECT_FALSE(FileExists(typed + "\\hello.txt"));
    EXPECT_FALSE(FileExists(uninstallScript));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, UserKey));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, RegistrationKey));
}

TEST_F(Library, FailedRunLeavesItsTextForErrorStr)
{
    ScratchFolder scratch;
    // Only the path is made, never the file, so the run fails when it opens its script.
    const std::string missing = scratch / "Missing.xml";
    VarnelLibrary lib;
    SetMsgProc(&VarnelLibrary::RecordMessage);

    const TStackCall uninstall = CallCounted(reinterpret_cast<void*>(&UnInstall), {Word(missing.c_str())});
    EXPECT_EQ(4u, uninstall.BytesRemoved);
    EXPECT_EQ(VarnelFalse, RunResult(uninstall));
    // Without arguments there is nothing to take off the stack, hence 0 bytes. Result holds EAX,
    // which here is the address of the text and not a number. No other library call may come
    // between the failed run and this one, or the text might no longer be that run's.
    const TStackCall error = CallCounted(reinterpret_cast<void*>(&ErrorStr), {});
    EXPECT_EQ(0u, error.BytesRemoved);
    EXPECT_EQ("Cannot open file " + missing, std::string(reinterpret_cast<const char*>(error.Result)));
}

// Members past 2 GiB and past 4 GiB of the blob, as a data file beside a large package holds
// them: the 32-bit engine reads 64-bit positions. The blob is sparse: only the members take room.
TEST_F(Library, MembersBeyondTwoAndFourGiBOfTheBlob)
{
    ScratchFolder scratch;
    const std::string script = scratch / "Install.xml";
    const std::string data = scratch / "data.vnd";
    const std::string target = scratch / "Target";
    struct Member {
        const char* name;
        int64_t pos;
        std::string content;
    };
    // The casts make the shifts 64-bit; as int they would overflow. The second position,
    // 2147483653, no longer fits a signed 32-bit number. The third, 5368709123, cut to 32 bits
    // becomes 1073741827, which lies in the gap between the first two members, so a truncated
    // position cannot find the right text by chance.
    const std::vector<Member> members = {
        {"first.txt", 0, "at the start\r\n"},
        {"past2.txt", (int64_t(1) << 31) + 5, "past 2 GiB\r\n"},
        {"past4.txt", (int64_t(5) << 30) + 3, "past 4 GiB\r\n"},
    };
    std::string files;
    {
        // Opened without sharing, so the handle must be closed before Install reads the file; the
        // enclosing block ends its life in time.
        UniqueFile blob(CreateFileA(data.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(blob);
        for (const Member& member : members) {
            LARGE_INTEGER position;
            position.QuadPart = member.pos;
            // Moving past the end is allowed and writes nothing by itself; the next WriteFile
            // extends the file to that point. Positions count from the start of the file, so they
            // equal the pos values in the script.
            ASSERT_TRUE(SetFilePointerEx(blob.get(), position, nullptr, FILE_BEGIN));
            DWORD written = 0;
            ASSERT_TRUE(WriteFile(blob.get(), member.content.data(), DWORD(member.content.size()), &written, nullptr));
            // Takes position and size from the same member that was just written, so script and
            // blob cannot drift apart.
            files += "<file pos=\"" + std::to_string(member.pos) + "\" size=\"" + std::to_string(member.content.size()) +
                     "\" compressed=\"0\">" + member.name + "</file>\r\n";
        }
    }
    WriteWholeFile(script, "<qiv version=\"205\" name=\"Varnel i686 large blob\" instpath=\"" + target +
                               "\" instpathedit=\"0\" uninstall=\"0\">\r\n<group path=\"[Install Path]\">\r\n" + files +
                               "</group>\r\n</qiv>\r\n");
    VarnelLibrary lib;
    ASSERT_EQ(VarnelTrue, Install(script.c_str(), data.c_str(), "")) << ErrorStr();
    // Reading from a wrong position would yield gap bytes or another member's text, and each
    // content is different, so comparing it in full shows which position went wrong.
    for (const Member& member : members) {
        SCOPED_TRACE(member.name);
        EXPECT_EQ(member.content, ReadWholeFile(target + "\\" + member.name));
    }
}
