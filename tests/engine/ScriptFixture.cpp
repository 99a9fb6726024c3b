/*
 * Builds the script and data files that the engine tests feed to the library, runs the library on
 * them and gives access to what it reported. A test collects file contents in a BlobBuilder, puts
 * the returned positions into FileTag, wraps the tags with Qiv and saves both parts with
 * WriteScript before calling RunInstall or RunUninstall. Both runs clear the shared message list
 * first, so it describes the latest run only.
 */
#include "ScriptFixture.h"

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#include "DynamicLibrary.h"
#include "PackageFormat.h"
#include "Path.h"
#include "TestSupport.h"
#include "UniqueHandle.h"

std::string Compress(const std::string& content)
{
    // compressBound gives the worst-case size for the buffer. compress2 then overwrites size with
    // the length really used, and the string is cut to that.
    uLongf size = compressBound(static_cast<uLong>(content.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(content.data()),
                  static_cast<uLong>(content.size()), PackageFormat::CompressionLevel) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

int32_t BlobBuilder::AddStored(const std::string& content)
{
    // The length before appending is the offset at which the new content will start.
    int32_t position = static_cast<int32_t>(bytes_.size());
    bytes_ += content;
    return position;
}

int32_t BlobBuilder::AddCompressed(const std::string& content)
{
    int32_t position = static_cast<int32_t>(bytes_.size());
    bytes_ += Compress(content);
    return position;
}

int32_t DosDateTime(int year, int month, int day, int hour, int minute, int second)
{
    return PackageFormat::MakeDosDateTime(year, month, day, hour, minute, second);
}

uint32_t FileAttributes(const std::string& path)
{
    return GetFileAttributesA(path.c_str());
}

std::string WindowsDirectory()
{
    char buffer[MAX_PATH + 1] = {};
    // The call returns the length without the terminating null, or 0 on failure, which yields an
    // empty string.
    return std::string(buffer, GetWindowsDirectoryA(buffer, MAX_PATH));
}

std::string SystemDirectory()
{
    char buffer[MAX_PATH + 1] = {};
    return std::string(buffer, GetSystemDirectoryA(buffer, MAX_PATH));
}

bool CopyBuiltFile(const std::string& name, const std::string& target)
{
    // FALSE lets the copy replace an existing target.
    return CopyFileA((TestProgramFolder() + "\\" + name).c_str(), target.c_str(), FALSE) != FALSE;
}

std::string Qiv(const std::string& parameters, const std::string& body)
{
    return "<qiv " + parameters + ">\r\n" + body + "</qiv>\r\n";
}

std::string FileTag(int32_t pos, size_t size, const std::string& name, const std::string& extra)
{
    return "<file pos=\"" + std::to_string(pos) + "\" size=\"" + std::to_string(size) + "\" " + extra + ">" +
           name + "</file>\r\n";
}

void ScriptFixture::WriteScript(const std::string& text, const std::string& blob)
{
    WriteWholeFile(script, text);
    WriteWholeFile(data, blob);
}

VarnelBool ScriptFixture::RunInstall(const char* folder)
{
    VarnelLibrary::messages.clear();
    return lib.Install(script.c_str(), data.c_str(), folder);
}

VarnelBool ScriptFixture::RunUninstall()
{
    VarnelLibrary::messages.clear();
    return lib.UnInstall(script.c_str());
}

std::vector<std::string> ScriptFixture::Reported() const
{
    const std::vector<std::string>& all = VarnelLibrary::messages;
    // Leaves out the first two messages of a run. The min keeps the start within the list when a
    // run stopped earlier, giving an empty result.
    return std::vector<std::string>(all.begin() + std::min<size_t>(2, all.size()), all.end());
}

void ScriptFixture::StartAfresh()
{
    lib.Reload();
    scratch.Empty();
    lib.RecordCallbacks();
}
