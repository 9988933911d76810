/*
 * Seeks to the range and reads it in one call; an empty range succeeds without file access.
 */
#include "clipboard/read_selection.h"

#include "kv16/kernel.h"

bool ReadSelection(HFILE file, SelectionRange range, void* into) {
    if (range.length <= 0) return true;
    if (!into || _llseek(file, range.start, SEEK_FROM_START) != range.start) return false;
    return _hread(file, into, range.length) >= 0;
}
