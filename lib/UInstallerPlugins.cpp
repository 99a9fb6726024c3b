#include "UInstaller.h"

#include "UXMLTag.h"

void TInstaller::RegisterComServer(TXMLTag& tag)
{
    RaiseUnsupportedElement(tag);
}

void TInstaller::UnregisterComServer(TXMLTag& tag)
{
    RaiseUnsupportedElement(tag);
}

void TInstaller::ShowLicense(TXMLTag& tag)
{
    RaiseUnsupportedElement(tag);
}
