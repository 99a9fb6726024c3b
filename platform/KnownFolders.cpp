#include "KnownFolders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "SystemFolders.h"

namespace {

const int ShellFolderIds[] = {
    CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_SYSTEMX86, CSIDL_FONTS,
    CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROGRAM_FILES_COMMONX86,
    CSIDL_PROFILE, CSIDL_DESKTOPDIRECTORY, CSIDL_PERSONAL, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA,
    CSIDL_STARTMENU, CSIDL_PROGRAMS, CSIDL_STARTUP, CSIDL_FAVORITES, CSIDL_RECENT, CSIDL_SENDTO,
    CSIDL_TEMPLATES, CSIDL_MYMUSIC, CSIDL_MYPICTURES, CSIDL_MYVIDEO,
    CSIDL_COMMON_APPDATA, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_DOCUMENTS, CSIDL_COMMON_STARTMENU,
    CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_STARTUP, CSIDL_COMMON_TEMPLATES, CSIDL_COMMON_MUSIC,
    CSIDL_COMMON_PICTURES, CSIDL_COMMON_VIDEO,
};

// SHGetFolderPathA of a folder that exists already; nothing is created.
std::string ShellFolder(int id)
{
    char path[MAX_PATH + 1] = {};
    if (SHGetFolderPathA(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK)
        return std::string();
    return path;
}

// The folder above a profile, such as C:\Users: every user's profile lies in it.
std::string ParentFolder(const std::string& path)
{
    const std::string::size_type end = path.find_last_of('\\', path.size() > 1 ? path.size() - 2 : 0);
    return end == std::string::npos || end <= 2 ? std::string() : path.substr(0, end);
}

// COM for the length of one call, on whatever terms the thread already has it.
class TComScope {
public:
    TComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~TComScope()
    {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    TComScope(const TComScope&) = delete;
    TComScope& operator=(const TComScope&) = delete;

private:
    HRESULT result_;
};

template <typename T>
void ReleaseInterface(T* object)
{
    if (object) object->Release();
}

std::string PathOfKnownFolder(IKnownFolderManager& manager, const KNOWNFOLDERID& id)
{
    IKnownFolder* folder = nullptr;
    if (FAILED(manager.GetFolder(id, &folder)) || !folder) return std::string();
    std::string path;
    wchar_t* wide = nullptr;
    if (SUCCEEDED(folder->GetPath(KF_FLAG_DONT_VERIFY, &wide)) && wide) {
        char narrow[MAX_PATH * 2] = {};
        if (WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr) > 0) path = narrow;
        CoTaskMemFree(wide);
    }
    folder->Release();
    return path;
}

// Every folder of the system's known-folder list that has a path on this machine, and every
// folder above one of them (AppData above Roaming and Local, the profiles' folder above a
// profile): all of them belong to the system or to a user, never to a product.
std::vector<std::string> KnownFoldersAndTheirParents()
{
    std::vector<std::string> folders;
    TComScope com;
    IKnownFolderManager* manager = nullptr;
    if (FAILED(CoCreateInstance(CLSID_KnownFolderManager, nullptr, CLSCTX_INPROC_SERVER, IID_IKnownFolderManager,
                                reinterpret_cast<void**>(&manager))) ||
        !manager)
        return folders;
    KNOWNFOLDERID* ids = nullptr;
    UINT count = 0;
    if (SUCCEEDED(manager->GetFolderIds(&ids, &count)) && ids) {
        for (UINT i = 0; i < count; ++i) {
            for (std::string path = PathOfKnownFolder(*manager, ids[i]); !path.empty(); path = ParentFolder(path))
                folders.push_back(path);
        }
        CoTaskMemFree(ids);
    }
    ReleaseInterface(manager);
    return folders;
}

std::string TemporaryFolder()
{
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(MAX_PATH + 1, path);
    return length > 0 && length <= MAX_PATH ? std::string(path, length) : std::string();
}

const KNOWNFOLDERID& KnownFolderId(TKnownFolder folder)
{
    switch (folder) {
    case TKnownFolder::Programs: return FOLDERID_Programs;
    case TKnownFolder::CommonPrograms: return FOLDERID_CommonPrograms;
    case TKnownFolder::Desktop: return FOLDERID_Desktop;
    case TKnownFolder::RoamingAppData: return FOLDERID_RoamingAppData;
    case TKnownFolder::LocalAppData: return FOLDERID_LocalAppData;
    case TKnownFolder::ProgramData: return FOLDERID_ProgramData;
    case TKnownFolder::UserProgramFiles: break;
    }
    return FOLDERID_UserProgramFiles;
}

// The engine's texts are ANSI; a folder name the code page cannot hold would be a different
// folder after the round trip, so it counts as none.
std::string AnsiPath(const wchar_t* wide)
{
    BOOL lossy = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, &lossy);
    if (size <= 1 || lossy) return std::string();
    std::string path(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, -1, &path[0], size, nullptr, &lossy);
    path.resize(static_cast<size_t>(size - 1));
    return lossy ? std::string() : path;
}

std::string KnownFolderPath(const KNOWNFOLDERID& id)
{
    PWSTR wide = nullptr;
    // Not verified: a folder that does not exist yet (the user's programs folder before the first
    // per-user install) still has its place.
    const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &wide);
    std::string path = SUCCEEDED(result) && wide ? AnsiPath(wide) : std::string();
    CoTaskMemFree(wide);
    return path;
}

}  // namespace

std::string KnownFolder(TKnownFolder folder)
{
    std::string path = KnownFolderPath(KnownFolderId(folder));
    // Systems older than the user's programs folder have its place all the same.
    if (path.empty() && folder == TKnownFolder::UserProgramFiles) {
        const std::string local = KnownFolderPath(FOLDERID_LocalAppData);
        if (!local.empty()) path = local + "\\Programs";
    }
    return path;
}

std::vector<std::string> SystemOwnedFolders()
{
    std::vector<std::string> folders = {WindowsFolder(), SystemFolder(), TemporaryFolder()};
    for (int id : ShellFolderIds)
        folders.push_back(ShellFolder(id));
    folders.push_back(ParentFolder(ShellFolder(CSIDL_PROFILE)));
    folders.push_back(ParentFolder(ShellFolder(CSIDL_COMMON_DOCUMENTS)));  // the common profile
    // The temporary folder of the system's own services, whoever runs this.
    if (!WindowsFolder().empty()) folders.push_back(WindowsFolder() + "\\Temp");
    for (std::string& known : KnownFoldersAndTheirParents()) folders.push_back(std::move(known));
    std::vector<std::string> named;
    for (std::string& folder : folders)
        if (!folder.empty())
            named.push_back(std::move(folder));
    return named;
}
