// KeepAlive.exe: sleeps until its Wine server is stopped. While any program runs, the 32-bit
// prefix's services stay up, and each program the suite starts under emulation is spared their
// start-up (see scripts/wine32-env.sh).
#include <windows.h>

int main()
{
    Sleep(INFINITE);
}
