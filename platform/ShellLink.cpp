#include "ShellLink.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "Format.h"
#include "PlatformMessages.h"

namespace {

// One reference to a COM interface, released on every path.
template <typename Interface>
class TInterfaceRef {
public:
    TInterfaceRef() = default;
    ~TInterfaceRef()
    {
        if (ref_) ref_->Release();
    }
    TInterfaceRef(const TInterfaceRef&) = delete;
    TInterfaceRef& operator=(const TInterfaceRef&) = delete;
    Interface* operator->() const { return ref_; }
    Interface* get() const { return ref_; }
    void** put() { return reinterpret_cast<void**>(&ref_); }

private:
    Interface* ref_ = nullptr;
};

// COM for the calling thread while the object lives. A thread whose COM runs in the other
// mode already can use the link object all the same; only a successful start is undone.
class TComApartment {
public:
    TComApartment() : started_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~TComApartment()
    {
        if (started_) CoUninitialize();
    }
    TComApartment(const TComApartment&) = delete;
    TComApartment& operator=(const TComApartment&) = delete;

private:
    bool started_;
};

std::wstring WidePath(const std::string& text)
{
    const int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (size <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], size);
    wide.resize(static_cast<size_t>(size - 1));
    return wide;
}

HRESULT CreateLinkObject(TInterfaceRef<IShellLinkA>& shellLink)
{
    return CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, shellLink.put());
}

// The first setter's failure, or S_OK when every text is in.
HRESULT FillLink(IShellLinkA& shellLink, const TShellLink& link)
{
    HRESULT result = shellLink.SetPath(link.Target.c_str());
    if (SUCCEEDED(result) && !link.Arguments.empty()) result = shellLink.SetArguments(link.Arguments.c_str());
    if (SUCCEEDED(result) && !link.WorkingFolder.empty())
        result = shellLink.SetWorkingDirectory(link.WorkingFolder.c_str());
    if (SUCCEEDED(result) && !link.IconFile.empty())
        result = shellLink.SetIconLocation(link.IconFile.c_str(), link.IconIndex);
    if (SUCCEEDED(result) && !link.Description.empty()) result = shellLink.SetDescription(link.Description.c_str());
    return result;
}

// Makes, fills and saves the link; the first failed call's result, or S_OK.
HRESULT SaveLink(const TShellLink& link, const std::string& file)
{
    TInterfaceRef<IShellLinkA> shellLink;
    TInterfaceRef<IPersistFile> persistFile;
    HRESULT result = CreateLinkObject(shellLink);
    if (SUCCEEDED(result)) result = FillLink(*shellLink.get(), link);
    if (SUCCEEDED(result)) result = shellLink->QueryInterface(IID_IPersistFile, persistFile.put());
    if (SUCCEEDED(result)) result = persistFile->Save(WidePath(file).c_str(), TRUE);
    return result;
}

// One text of the link, through a getter that fills a buffer; empty when the getter fails.
template <typename Getter>
std::string LinkText(Getter get)
{
    char buffer[MAX_PATH * 4] = {};
    return SUCCEEDED(get(buffer, static_cast<int>(sizeof buffer - 1))) ? std::string(buffer) : std::string();
}

}  // namespace

// The interfaces are released before the apartment ends, inside SaveLink.
void SaveShellLink(const TShellLink& link, const std::string& file)
{
    TComApartment apartment;
    const HRESULT result = SaveLink(link, file);
    if (FAILED(result)) throw EShellLink(FormatText(SCannotSaveShortcut, {file}), static_cast<uint32_t>(result));
}

bool LoadShellLink(const std::string& file, TShellLink& link)
{
    TComApartment apartment;
    TInterfaceRef<IShellLinkA> shellLink;
    TInterfaceRef<IPersistFile> persistFile;
    if (FAILED(CreateLinkObject(shellLink)) || FAILED(shellLink->QueryInterface(IID_IPersistFile, persistFile.put())) ||
        FAILED(persistFile->Load(WidePath(file).c_str(), STGM_READ)))
        return false;
    IShellLinkA* reader = shellLink.get();
    link.Target = LinkText([reader](char* b, int n) { return reader->GetPath(b, n, nullptr, SLGP_RAWPATH); });
    link.Arguments = LinkText([reader](char* b, int n) { return reader->GetArguments(b, n); });
    link.WorkingFolder = LinkText([reader](char* b, int n) { return reader->GetWorkingDirectory(b, n); });
    int index = 0;
    link.IconFile = LinkText([reader, &index](char* b, int n) { return reader->GetIconLocation(b, n, &index); });
    link.IconIndex = index;
    link.Description = LinkText([reader](char* b, int n) { return reader->GetDescription(b, n); });
    return true;
}
