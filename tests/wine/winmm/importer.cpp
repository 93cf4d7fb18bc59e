// A program that imports winmm.dll by name, as the game once did: the
// winmm test's control, which must load a stand-in lying beside it.
#include <windows.h>

#include <mmsystem.h>

int main() { return timeBeginPeriod(1) == TIMERR_NOERROR ? 0 : 1; }
