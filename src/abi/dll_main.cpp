// The DLL's entry point.  The library keeps no per-process or per-thread
// state that loading or unloading would have to set up or tear down: the
// context is created by the first exported call and lives until the process
// ends.  So every notification simply reports success.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
