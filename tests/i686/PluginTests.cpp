// The plug-ins of the 32-bit build called as the engine calls them: CreateIntfObject by its plain
// name, then the interface's methods through the object's table, every call with the stack
// checked. Halvern.dll registers a real COM server, which COM then finds and creates.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "ComClient.h"
#include "ComServer32.h"
#include "IntfHalvern.h"
#include "IntfPalomet.h"
#include "RegistryReading.h"
#include "StackCall.h"
#include "TestSupport.h"
#include "UniqueHandle.h"

namespace {

// Slots of the methods in the tables of IUnknown and the plug-in interfaces.
enum Slot {
    QueryInterfaceSlot = 0,
    AddRefSlot = 1,
    ReleaseSlot = 2,
    RegisterServerSlot = 3,
    UnregisterServerSlot = 4,
    SetOptionsSlot = 3,
    SetSizeSlot = 4,
};

const void* CreateIntfObjectOf(const UniqueModule& plugin)
{
    return reinterpret_cast<const void*>(GetProcAddress(plugin.get(), CreateIntfObjectName));
}

UniqueModule LoadPlugin(const std::string& name)
{
    return UniqueModule(LoadLibraryA((TestProgramFolder() + "\\" + name).c_str()));
}

// CreateIntfObject's object for the interface, checked to take its two arguments off the stack.
UniqueInterface CreateChecked(const UniqueModule& plugin, const GUID& interfaceId)
{
    void* object = nullptr;
    const TStackCall create = CallCounted(CreateIntfObjectOf(plugin), {Word(&interfaceId), Word(&object)});
    EXPECT_EQ(8u, create.BytesRemoved);
    EXPECT_EQ(S_OK, static_cast<HRESULT>(create.Result));
    return UniqueInterface(static_cast<IUnknown*>(object));
}

// A method call with the object's own pointer as the first argument, as __stdcall methods take it.
TStackCall CallMethod(IUnknown* object, Slot slot, const std::vector<uint32_t>& arguments)
{
    std::vector<uint32_t> words{Word(object)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return CallCounted(MethodOf(object, slot), words);
}

}  // namespace

TEST(Plugins, CreateIntfObjectHandsOutOneReferenceOverStdcall)
{
    struct Case {
        const char* library;
        GUID interfaceId;
    };
    const std::vector<Case> cases = {{"Halvern.dll", IID_IComServerRegistrar}, {"Palomet.dll", IID_ILicenseDialog}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        const UniqueModule plugin = LoadPlugin(c.library);
        ASSERT_TRUE(plugin);
        ASSERT_NE(nullptr, CreateIntfObjectOf(plugin));
        UniqueInterface object = CreateChecked(plugin, c.interfaceId);
        ASSERT_TRUE(object);

        IUnknown* unknown = nullptr;
        const TStackCall query = CallMethod(object.get(), QueryInterfaceSlot, {Word(&IID_IUnknown), Word(&unknown)});
        EXPECT_EQ(MethodBytes(8), query.BytesRemoved);
        EXPECT_EQ(S_OK, static_cast<HRESULT>(query.Result));
        ASSERT_NE(nullptr, unknown);
        const TStackCall addRef = CallMethod(unknown, AddRefSlot, {});
        EXPECT_EQ(MethodBytes(0), addRef.BytesRemoved);
        EXPECT_EQ(3u, addRef.Result);
        EXPECT_EQ(2u, CallMethod(unknown, ReleaseSlot, {}).Result);
        EXPECT_EQ(1u, CallMethod(unknown, ReleaseSlot, {}).Result);
        const TStackCall last = CallMethod(object.release(), ReleaseSlot, {});
        EXPECT_EQ(MethodBytes(0), last.BytesRemoved);
        EXPECT_EQ(0u, last.Result);

        // An identifier the plug-in does not serve: a failure and no object.
        void* none = reinterpret_cast<void*>(1);
        const TStackCall refused = CallCounted(CreateIntfObjectOf(plugin), {Word(&IID_IClassFactory), Word(&none)});
        EXPECT_EQ(8u, refused.BytesRemoved);
        EXPECT_LT(static_cast<HRESULT>(refused.Result), 0);
        EXPECT_EQ(nullptr, none);
    }
}

TEST(Plugins, LicenseDialogTakesItsSettingsOverStdcall)
{
    const UniqueModule plugin = LoadPlugin("Palomet.dll");
    ASSERT_TRUE(plugin);
    const UniqueInterface dialog = CreateChecked(plugin, IID_ILicenseDialog);
    ASSERT_TRUE(dialog);
    const TStackCall options = CallMethod(dialog.get(), SetOptionsSlot, {Word(LicenseAcceptMode | LicenseFixedPitch)});
    EXPECT_EQ(MethodBytes(4), options.BytesRemoved);
    EXPECT_EQ(S_OK, static_cast<HRESULT>(options.Result));
    const TStackCall size = CallMethod(dialog.get(), SetSizeSlot, {Word(420), Word(320)});
    EXPECT_EQ(MethodBytes(8), size.BytesRemoved);
    EXPECT_EQ(S_OK, static_cast<HRESULT>(size.Result));
}

TEST(Plugins, HalvernRegistersAComServerThatComThenCreates)
{
    const std::string server = TestProgramFolder() + "\\ComServer32.dll";
    RemoveComServer32Class();
    const UniqueModule plugin = LoadPlugin("Halvern.dll");
    ASSERT_TRUE(plugin);
    const UniqueInterface registrar = CreateChecked(plugin, IID_IComServerRegistrar);
    ASSERT_TRUE(registrar);

    const TStackCall registration = CallMethod(registrar.get(), RegisterServerSlot, {Word(server.c_str())});
    EXPECT_EQ(MethodBytes(4), registration.BytesRemoved);
    EXPECT_EQ(S_OK, static_cast<HRESULT>(registration.Result));
    EXPECT_EQ(server, ReadRegistryString(HKEY_CLASSES_ROOT, ComServer32ServerKey, "").value_or("(missing)"));
    {
        ComApartment com;
        EXPECT_EQ(S_OK, CreateComServer32Object());
    }

    const TStackCall unregistration = CallMethod(registrar.get(), UnregisterServerSlot, {Word(server.c_str())});
    EXPECT_EQ(MethodBytes(4), unregistration.BytesRemoved);
    EXPECT_EQ(S_OK, static_cast<HRESULT>(unregistration.Result));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, ComServer32ClassKey));
    {
        ComApartment com;
        EXPECT_EQ(REGDB_E_CLASSNOTREG, CreateComServer32Object());
    }
}
