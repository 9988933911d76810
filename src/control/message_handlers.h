// Handlers the control procedure dispatches to.
#pragma once
#include "kv16/types.h"
#include "kv16/vbapi.h"

// Lifecycle, fonts and colours.
LONG OnInitialise(HCTL control);
// True (with 7 in *error) when the run-time read buffer cannot be had;
// false asks for the default processing.
bool OnCreated(HCTL control, LONG* error);
void OnNcCreate(HCTL control, HWND hwnd);
void OnCreate(HWND hwnd);
void OnDestroy(HCTL control, HWND hwnd);
void OnSetFont(HCTL control, WPARAM font);
LONG OnGetFont(HCTL control);
void OnEraseBackground(HCTL control, WPARAM dc);
LONG OnColorRequest(HCTL control, WPARAM dc);
// True when the popup was redirected, with the host's answer in *result.
bool OnColorPopup(HWND hwnd, WPARAM propertyIndex, LONG lParam, LONG* result);

// Property messages: true when the control answered, with the message's
// result in *result; false leaves the message to the host.
bool OnGetProperty(HCTL control, WPARAM index, LONG slot, LONG* result);
bool OnCheckProperty(HCTL control, HWND hwnd, WPARAM index, LONG value, LONG* result);
bool OnSetProperty(HCTL control, HWND hwnd, WPARAM index, LONG value, LONG* result);
