#include "UInstaller.h"

#include "UXMLTag.h"

void TInstaller::InstallGroup(TXMLTag& tag)
{
    RaiseUnsupportedElement(tag);
}

void TInstaller::UninstallGroup(TXMLTag& tag)
{
    RaiseUnsupportedElement(tag);
}
