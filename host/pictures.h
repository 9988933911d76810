// The host's picture services as its service dispatcher routes them.
#pragma once
#include "kvhost/pictures.h"

// Serves 112, 116, 136, 188 and 216 with the arguments the module passed;
// false for any other service. `hostVersion` answers 188 and is the
// layout of 136.
bool ServePictureService(WORD service, const DWORD* args, int argCount, WORD hostVersion, DWORD* result);
