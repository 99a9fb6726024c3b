/*
 * Announces changes system-wide, to top-level windows by message and to the shell by event.
 */
#include "ShellNotify.h"

#include <windows.h>
#include <shlobj.h>

namespace {
const UINT BroadcastTimeoutMs = 5000;
}

void BroadcastEnvironmentChange()
{
    DWORD_PTR result = 0;
    // SMTO_ABORTIFHUNG skips the wait for a window already hung; the timeout counts per window, so
    // waits can add up.
    SendMessageTimeoutA(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("Environment"),
                        SMTO_ABORTIFHUNG | SMTO_NORMAL, BroadcastTimeoutMs, &result);
}

void NotifyAssociationsChanged()
{
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}
