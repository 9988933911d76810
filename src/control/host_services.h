// The host's numbered services as the module calls them. The host's entry
// is the far procedure stored at offset 0x20 of the task's stack segment.
#pragma once
#include "kv16/types.h"
#include "kv16/vbapi.h"

DWORD CallHostService(WORD service, const DWORD* args, int argCount);
// Offset part of the host's entry far pointer (the picture painter looks at it).
WORD HostEntryOffset();

BOOL RegisterControlClass(HINSTANCE instance, FARPTR classRecord);
FARPTR LocateRecord(HCTL control);
LONG DefaultProcedure(HCTL control, HWND hwnd, UINT msg, WPARAM wParam, LONG lParam);
void RaiseEvent(HCTL control, WORD eventIndex);
void SetPropertyThroughHost(HCTL control, WORD propertyIndex, LONG value);
HSZ NewHostString(HCTL control, FARPTR text);
void FreeHostString(HSZ hsz);
FARPTR HostStringText(HSZ hsz);
FARPTR LockHostString(HSZ hsz);
void UnlockHostString(HSZ hsz);
HWND ControlWindowOf(HCTL control);
void RecreateWindow(HCTL control);
DWORD HelpKeyOf(HCTL control);
WORD HostMode();
WORD SetErrorText(WORD errorNumber, FARPTR text);
// Picture services (the picture background painter only).
WORD HostXToPixels(LONG hostUnits);
WORD HostYToPixels(LONG hostUnits);
void GetPictureInfo(HPIC picture, FARPTR buffer);
void GetPictureInfoEx(HPIC picture, FARPTR buffer, WORD hostVersion);
WORD GetHostVersion();
