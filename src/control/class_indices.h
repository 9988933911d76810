// The positions of the control's properties and events in its lists, for
// the control's own code and for the tests that drive it through a host.
#pragma once
#include "kv16/types.h"

// Property and event indices the control switches on.
enum PropertyIndex : WORD {
    PROP_BackColor = 2,
    PROP_BevelSize = 22,
    PROP_BevelStyle = 23,
    PROP_BorderColor = 24,
    PROP_BorderStyle = 25,
    PROP_FillColor = 26,
    PROP_LightColor = 27,
    PROP_ShadowColor = 28,
    PROP_TextColor = 29,
    PROP_FileName = 30,
    PROP_DisplayMode = 31,
    PROP_FindString = 32,
    PROP_LineNumber = 33,
    PROP_ScrollBars = 34,
    PROP_SelStart = 35,
    PROP_SelLength = 36,
    PROP_SelText = 37,
    PROP_TopLineNumber = 38,
    PROP_MaxLine = 39,
    PROP_TopByteOffset = 40,
    PROP_ExpandTabs = 44,
    PROP_FindCase = 45,
    PROP_FindLimit = 46,
    PROP_TotalLines = 47,
    PROP_TotalBytes = 48,
    PROP_MinLine = 49,
    PROP_SetRedraw = 50,
    PROP_SearchDialog = 51,
    PROP_SearchHelp = 52,
};
constexpr WORD kPropertyCount = 53;

enum EventIndex : WORD {
    EVENT_LoadComplete = 8,
    EVENT_LoadStart = 9,
    EVENT_SearchComplete = 14,
    EVENT_SearchHelp = 15,
    EVENT_SearchRequest = 16,
    EVENT_TopIndexChange = 17,
};
constexpr WORD kEventCount = 18;
