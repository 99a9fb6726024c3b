#include "UInstaller.h"

#include "UXMLTag.h"

void TInstaller::InstallRegRootKey(TXMLTag& tag)
{
    RaiseUnsupportedElement(tag);
}

void TInstaller::UninstallRegRootKey(TXMLTag& tag)
{
    RaiseUnsupportedElement(tag);
}
