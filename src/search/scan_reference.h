// The scan written as the plain byte-by-byte rule, one CharMatches per byte.
// It is the yardstick the fast scan is checked and measured against.
#pragma once
#include "search/scan.h"

ScanResult ScanForwardReference(const ScanRequest& request, ScanSource& source, BYTE* buffer);
