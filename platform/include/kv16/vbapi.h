// The custom-control host interface as both sides see it: the numbered host
// services, the host's control messages, the byte layouts of the class
// tables, and the entry signatures. The host writes its service entry (a
// far procedure of type HostServiceEntry) at offset 0x20 of the task's stack
// segment; the control module finds it there.
#pragma once
#include "kv16/types.h"

using HCTL = uint32_t;  // control handle
using HSZ = uint32_t;   // host string handle
using HPIC = uint16_t;  // host picture handle

// All service arguments travel as 32-bit values in the order of the service
// table; far pointers are FARPTR values into emulated memory.
using HostServiceEntry = DWORD (*)(WORD service, const DWORD* args, int argCount);
constexpr WORD HOST_ENTRY_OFFSET_IN_SS = 0x20;

enum HostService : WORD {
    HS_RegisterControlClass = 0,
    HS_LocateRecord = 4,
    HS_DefaultProcedure = 8,
    HS_RaiseEvent = 12,
    HS_SetPropertyThroughHost = 16,
    HS_NewHostString = 24,
    HS_FreeHostString = 28,
    HS_HostStringText = 32,
    HS_LockHostString = 36,
    HS_UnlockHostString = 40,
    HS_ControlWindowOf = 44,
    HS_RecreateWindow = 48,
    HS_HelpKeyOf = 52,
    HS_HostMode = 72,
    HS_HostXToPixels = 112,
    HS_HostYToPixels = 116,
    HS_GetPictureInfo = 136,
    HS_SetErrorText = 148,
    HS_GetHostVersion = 188,
    HS_GetPictureInfoEx = 216,
};

constexpr WORD HOST_MODE_DESIGN = 1, HOST_MODE_RUN = 2;

// Host control messages.
constexpr UINT VBM_CREATED = 0x1000, VBM_INITIALIZE = 0x1002, VBM_GETPROPERTY = 0x1003,
               VBM_CHECKPROPERTY = 0x1004, VBM_SETPROPERTY = 0x1005, VBM_INITPROPPOPUP = 0x1009,
               VBM_HELP = 0x1022, VBN_CTLCOLOR = 0x2019;

// Control procedure exported by a module.
using ControlProc = LONG (*)(HCTL, HWND, UINT, WPARAM, LONG);

// ---- Class table byte layouts (little-endian, packed) ----------------------
// Class-information record (6 bytes).
constexpr int MI_VERSION = 0, MI_CLASS_LIST = 2, MI_SIZE = 6;
// Class record (36 bytes).
constexpr int CR_VERSION = 0, CR_FLAGS = 2, CR_CTLPROC = 6, CR_CLASS_STYLE = 10, CR_WND_STYLE = 12,
              CR_RECORD_SIZE = 16, CR_BITMAP_ID = 18, CR_DEFAULT_NAME = 20, CR_CLASS_NAME = 22,
              CR_PARENT_CLASS = 24, CR_PROPERTY_LIST = 26, CR_EVENT_LIST = 28,
              CR_DEFAULT_PROPERTY = 30, CR_DEFAULT_EVENT = 31, CR_VALUE_PROPERTY = 32,
              CR_RESERVED = 33, CR_CONTROL_VERSION = 34, CR_SIZE = 36;
// Property record (16 bytes).
constexpr int PR_NAME = 0, PR_FLAGS = 2, PR_OFFSET = 6, PR_RESERVED1 = 7, PR_DEFAULT = 8,
              PR_ENUM_TEXTS = 12, PR_ENUM_MAX = 14, PR_RESERVED2 = 15, PR_SIZE = 16;
// Event record (14 bytes).
constexpr int ER_NAME = 0, ER_PARAM_COUNT = 2, ER_PARAM_WORDS = 4, ER_PARAM_TYPES = 6,
              ER_PARAM_PROFILE = 8, ER_FLAGS = 10, ER_SIZE = 14;
// List entries from this value on name a host standard property or event.
constexpr WORD STANDARD_ENTRY_MIN = 0xFF00;
constexpr WORD StandardCodeOf(WORD entry) { return WORD(~entry); }

// Property data types (low byte of the flags).
constexpr DWORD DT_HSZ = 1, DT_SHORT = 2, DT_LONG = 3, DT_BOOL = 4, DT_COLOR = 5, DT_ENUM = 6;
// Property behaviour bits.
constexpr DWORD PF_fSetData = 0x00000200, PF_fSetMsg = 0x00000400, PF_fNoShow = 0x00000800,
                PF_fGetData = 0x00002000, PF_fGetMsg = 0x00004000, PF_fSetCheck = 0x00008000,
                PF_fSaveData = 0x00010000, PF_fDefVal = 0x00400000;

// The program's run-time error numbers: those a control returns and those
// the host raises itself. The host gives each its text.
constexpr LONG ERR_OVERFLOW = 6, ERR_OUT_OF_MEMORY = 7, ERR_TYPE_MISMATCH = 13,
               ERR_OUT_OF_STACK_SPACE = 28,  // events nested too deep
               ERR_DEVICE_IO = 57,
               ERR_OBJECT_NOT_SET = 91,
               ERR_CANNOT_UNLOAD_HERE = 365,  // a control destroyed inside one of its own events
               ERR_INVALID_PROPERTY_VALUE = 380, ERR_PROPERTY_READ_ONLY = 383, ERR_PROPERTY_WRITE_ONLY = 394;
