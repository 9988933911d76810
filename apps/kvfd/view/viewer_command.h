// What the viewer does, by name. Commands bound to keys are in the command
// table (command_table.h); the rest the program posts to itself, so that
// each runs from the message loop and not from inside input translation.
#pragma once
#include "kv16/types.h"

enum ViewerCommand : UINT {
    kCommandNone = 0,
    kControlKey,  // the key is the control's own: it goes on as pressed
    kCopy,        // goes on to the control as Ctrl+Insert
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
    kFollow,  // follow mode on or off
    kSnapshot,
    kAnswerPrompt,
    kCancelPrompt,
    kPromptBackspace,
    kCloseFind,
    kQuit,
    // The results view (filter).
    kFilterPrompt,
    kSwitchView,
    kJumpToResult,
    kCancelFilter,
    kCloseResults,
    kSplitterUp,
    kSplitterDown,
    kPollResults,  // posted: a look at the running filter
    // The navigation of pagers (pager_navigation.h).
    kCount0,  // kCount0 + d: the digit d of a count typed before a key
    kCount9 = kCount0 + 9,
    kPercent,
    kLineDown,
    kLineUp,
    kHalfPageDown,
    kHalfPageUp,
    kSetMarkPrompt,
    kGoToMarkPrompt,
    kToggleLineNumbers,
    kHelpScreen,
    kPromptOlder,  // the search history in the prompt
    kPromptNewer,
    // Posted by the program, bound to no key.
    kOpenDropped,
    kResize,
    kRelayout,   // the status bar needs another height
    kPlaceFind,  // the Find dialog, once it is open, away from the hit
    kPollFile,   // a look at the file for changes
    // Regular-expression search.
    kSearchBackPrompt,
    kRepeatSearch,      // the current pattern again, the same way
    kRepeatSearchBack,  // the other way
    kToggleLiteral,
    kToggleCase,
    kCancelSearch,
    kPollWorkers,    // a look at the running search and the overview's scan
    kOverviewClick,  // a click in the overview strip
    // Sources: a file's colour sequences hidden or shown as they are.
    kToggleEscapes,
    // The window on the file.
    kWatchFile,      // the file watch may have news
    kKeepWindow,     // the view moved: the window follows it near its edges
    kHoldTail,       // follow mode changed: the tail alone, or the whole file again
};
