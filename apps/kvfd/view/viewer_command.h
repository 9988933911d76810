// What the viewer does for its shortcuts; posted to itself so that each
// runs from the message loop and not from inside input translation.
#pragma once
#include "kv16/types.h"

enum ViewerCommand : UINT {
    kCommandNone = 0,
    kFind,
    kFindNext,
    kFindPrevious,
    kSearchPrompt,
    kGoToLinePrompt,
    kOpenPrompt,
    kFirstLine,
    kLastLine,
    kPageDown,
    kPageUp,
    kReload,
    kOpenDropped,
    kResize,
    kRelayout,  // the status bar needs another height
    kSnapshot,
    kPlaceFind,  // the Find dialog, once it is open, away from the hit
    kPollFile,   // a look at the file for changes
    kFollow,     // follow mode on or off
    kQuit,
};
