#include "PackageWriter.h"

#include "PackageFormat.h"
#include "ResourceTree.h"

namespace {
void SetPayload(TResourceTree& resources, uint16_t id, Bytes data)
{
    resources.Set(TResourceKey::FromId(PackageFormat::ResourceType), TResourceKey::FromId(id),
                  TResourceKey::FromId(PackageFormat::NeutralLanguage), std::move(data));
}
}

TPeImage TPackageWriter::Attach(TPeImage stub, const Bytes& library, const Bytes& blob, const std::string& script)
{
    TResourceTree resources = TResourceTree::Read(stub);
    SetPayload(resources, PackageFormat::LibraryResource, library);
    SetPayload(resources, PackageFormat::BlobResource, blob);
    SetPayload(resources, PackageFormat::ScriptResource, Bytes(script.begin(), script.end()));
    stub.SetResourceSection(resources.Build(stub.NextResourceRva()));
    return stub;
}

void TPackageWriter::Write(const std::filesystem::path& stubFile, const std::filesystem::path& libraryFile,
                           const Bytes& blob, const std::string& script, const std::filesystem::path& packageFile)
{
    TPeImage stub = TPeImage::Load(stubFile);
    // Checked as an executable so that a wrong file is refused here rather than at install time.
    const TPeImage library = TPeImage::Load(libraryFile);
    const TPeImage package = Attach(std::move(stub), library.Data(), blob, script);
    WriteFileBytes(packageFile, package.Data());
}
