#include "UInstaller.h"

#include "UXMLTag.h"

void TInstaller::RunProgram(TXMLTag& run, bool /*uninstallPass*/)
{
    RaiseUnsupportedElement(run);
}
