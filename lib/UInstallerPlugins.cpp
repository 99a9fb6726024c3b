#include "UInstaller.h"

#include "DynamicLibrary.h"
#include "FileSystem.h"
#include "Format.h"
#include "IntfHalvern.h"
#include "IntfPalomet.h"
#include "Screen.h"
#include "SystemError.h"
#include "UFileProcs.h"
#include "UInstallerChecks.h"
#include "UPathMacros.h"
#include "UXMLTag.h"
#include "VarnelApi.h"
#include "ScriptSchema.h"
#include "UMessages.h"

using namespace ScriptSchema;

namespace {

const char* const RegistrarFileName = "Halvern.dll";
const char* const LicenseCaption = "License";

// The whole value of a comsvr element's uninstall parameter selects its run: any other value
// than these two belongs to neither run.
const int32_t RegisterAtInstall = 0;
const int32_t UnregisterAtUninstall = 1;

using TRegistrarCall = HRESULT (STDMETHODCALLTYPE IComServerRegistrar::*)(const char* serverFile);

struct TComServerAction {
    int32_t run;  // the uninstall value that lets the element act
    TRegistrarCall call;
    const char* done;
    const char* failed;
};

const TComServerAction Registration = {RegisterAtInstall, &IComServerRegistrar::RegisterServer, SRegistered,
                                       SCouldNotRegister};
const TComServerAction Unregistration = {UnregisterAtUninstall, &IComServerRegistrar::UnregisterServer,
                                         SUnregistered, SCouldNotUnregister};

// The registration plug-in is looked for in the installation folder that the run has set.
std::string RegistrarFile()
{
    return AddTrailingBackslash(PathMacros->ExpandMacros(PathMacros->InstallPathMacro())) + RegistrarFileName;
}

void CarryOutComServer(TInstaller& installer, const TXMLTag& tag, const TComServerAction& action)
{
    if (tag.GetParamAsInt(UninstallParam) != action.run)
        return;
    const std::string server = PathMacros->ExpandMacros(tag.Text());
    if (action.run == UnregisterAtUninstall) {
        // At uninstall a refusal is a warning, like a server that will not unregister.
        const std::string notFull = NotFullPathWarning(SComServerWhat, server);
        if (!notFull.empty()) {
            installer.Report("%s", {notFull});
            return;
        }
    } else {
        RequireFullPath(SComServerWhat, server);
    }
    TPluginObject plugin;
    CreatePluginObject(RegistrarFile(), plugin.Library, IID_IComServerRegistrar, plugin.Intf);
    IComServerRegistrar* registrar = plugin.As<IComServerRegistrar>();
    // A server that will not register is reported, not fatal: the rest of the product may
    // still be of use.
    if ((registrar->*action.call)(server.c_str()) >= 0) {
        installer.Report(action.done, {server});
        if (action.run == RegisterAtInstall)
            installer.Journal().ComServerRegistered(RegistrarFile(), server);
    } else
        installer.Report(action.failed, {server});
}

// Centres a dialog of the script's size on the screen, truncating toward zero. The sum is
// taken in 64 bits so that no script value can overflow it; the half always fits again.
int32_t CentredPosition(int32_t screenSize, int32_t dialogSize)
{
    return static_cast<int32_t>((static_cast<int64_t>(screenSize) - dialogSize) / 2);
}

void CheckSettingAccepted(HRESULT result)
{
    if (result < 0)
        throw EInstallError(SLicenseDialogRefusedSettings);
}

// Shows the licence through the plug-in and reports or raises its outcome. The plug-in is
// released and unloaded before this returns or raises.
void RunLicenseDialog(TInstaller& installer, const TXMLTag& tag, const std::string& plugInFile,
                      const std::string& textFile, bool accept)
{
    TPluginObject plugin;
    CreatePluginObject(plugInFile, plugin.Library, IID_ILicenseDialog, plugin.Intf);
    ILicenseDialog* dialog = plugin.As<ILicenseDialog>();

    CheckSettingAccepted(dialog->SetOptions(accept ? LicenseAcceptMode | LicenseFixedPitch : LicenseFixedPitch));
    const int32_t width = tag.GetParamAsInt(WidthParam);
    const int32_t height = tag.GetParamAsInt(HeightParam);
    // The script's size places the dialog, whatever size the plug-in settles on.
    const TScreenSize screen = PrimaryScreenSize();
    const int32_t left = CentredPosition(screen.Width, width);
    const int32_t top = CentredPosition(screen.Height, height);
    CheckSettingAccepted(dialog->SetSize(width, height));

    const int32_t outcome = dialog->ShowFile(nullptr, left, top, LicenseCaption, textFile.c_str());
    if (outcome == LicenseAccepted || (outcome == LicenseRefused && !accept))
        installer.Report(SLicenseAccepted);
    else if (outcome == LicenseRefused)
        throw EInstallError(VarnelLicenseRefusedText);
    else
        throw EInstallError(SCantDisplayLicense);
}

}  // namespace

void CreatePluginObject(const std::string& libraryFile, UniqueModule& libraryHandle, const GUID& interfaceId,
                        UniqueInterface& intf)
{
    // Each failure's code is taken before the message's allocations.
    libraryHandle = LoadDynamicLibrary(libraryFile);
    if (!libraryHandle) {
        const uint32_t error = LastSystemError();
        throw EInstallError(FormatText(SCantFindDll, {libraryFile}), error);
    }
    auto createIntfObject = reinterpret_cast<TCreateIntfObject>(FindExport(libraryHandle.get(), CreateIntfObjectName));
    if (!createIntfObject) {
        const uint32_t error = LastSystemError();
        throw EInstallError(FormatText(SCantFindFunction, {CreateIntfObjectName, libraryFile}), error);
    }

    GUID requested = interfaceId;
    void* object = nullptr;
    const HRESULT result = createIntfObject(&requested, &object);
    // Whatever came back is owned from here on, so a plug-in that hands out an object along
    // with a failure still gets it released.
    intf.reset(static_cast<IUnknown*>(object));
    // A success without an object would leave the caller calling through a null reference; it
    // carries E_NOINTERFACE, a failure the plug-in's HRESULT.
    if (result < 0 || !intf)
        throw EInstallError(FormatText(SInterfaceNotSupported, {libraryFile}),
                            static_cast<uint32_t>(result < 0 ? result : E_NOINTERFACE));
}

// Undoes a registration of the run: the plug-in is loaded again from where it was found then.
bool UnregisterComServerForRollback(const std::string& registrarFile, const std::string& server)
{
    TPluginObject plugin;
    CreatePluginObject(registrarFile, plugin.Library, IID_IComServerRegistrar, plugin.Intf);
    return plugin.As<IComServerRegistrar>()->UnregisterServer(server.c_str()) >= 0;
}

void TInstaller::RegisterComServer(TXMLTag& tag)
{
    CarryOutComServer(*this, tag, Registration);
}

void TInstaller::UnregisterComServer(TXMLTag& tag)
{
    CarryOutComServer(*this, tag, Unregistration);
}

void TInstaller::ShowLicense(TXMLTag& tag)
{
    const std::string plugInFile = PathMacros->ExpandMacros(tag.GetParam(DllParam));
    const std::string textFile = PathMacros->ExpandMacros(tag.Text());
    RequireFullPath(SLicencePlugInWhat, plugInFile);
    RequireFullPath(SLicenceTextWhat, textFile);
    const bool keepFile = LowByte(tag.GetParamAsInt(KeepFileParam)) != 0;
    const bool accept = LowByte(tag.GetParamAsInt(AcceptParam)) != 0;
    // A silent install has nobody to show the dialog to; a deployment tool that starts one
    // accepts the licence, as with every installer kit.
    if (Silent)
        Report(SLicenseAcceptedSilently);
    else
        RunLicenseDialog(*this, tag, plugInFile, textFile, accept);
    // Reached only after an accepted licence: a refused or failed one keeps its text.
    if (!keepFile)
        RemoveFile(textFile);
}
