// The Windows library's entry point. The runtime library's start-up has
// already set every process-wide value (each name counter is zero); there is
// nothing else to do for any notification.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD /*reason*/, LPVOID /*reserved*/) { return TRUE; }
