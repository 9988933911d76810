// The module's seven exports, with C linkage, as the host finds them by name.
#pragma once
#include "kv16/types.h"
#include "kv16/vbapi.h"

#define KVFDVW_EXPORT extern "C" __attribute__((visibility("default")))

// Far pointer to the class-information record for that host version.
KVFDVW_EXPORT FARPTR VBGETMODELINFO(WORD hostVersion);
// Registers the class with the host; the run-time flag plays no part.
KVFDVW_EXPORT BOOL VBINITCC(WORD hostVersion, BOOL runTime);
// Stores 3, 10, 0, 33 through four far pointers to 16-bit integers.
KVFDVW_EXPORT void KVFILEDISPLAYVERSION(FARPTR major, FARPTR minor, FARPTR third, FARPTR fourth);
KVFDVW_EXPORT void VBTERMCC();
KVFDVW_EXPORT LONG FDVWCTLPROC(HCTL control, HWND hwnd, UINT msg, WPARAM wParam, LONG lParam);
KVFDVW_EXPORT WORD ___EXPORTEDSTUB();
// -1 when the control's version is at least the one given, else 0.
KVFDVW_EXPORT BOOL KVFILEDISPLAYVERSIONOK(INT16 major, INT16 minor, INT16 third, INT16 fourth);
