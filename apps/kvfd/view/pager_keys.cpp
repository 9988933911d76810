/*
 * Looks a typed character up in a small constant table by exact comparison, so case matters: 'n'
 * finds the next match and 'N' the previous one.
 */
#include "pager_keys.h"

#include <array>

namespace {

struct PagerKey {
    char typed;
    ViewerCommand command;
};

constexpr std::array kPagerKeys = {
    PagerKey{'/', kSearchPrompt}, PagerKey{'n', kFindNext}, PagerKey{'N', kFindPrevious},
    PagerKey{'g', kFirstLine},    PagerKey{'G', kLastLine}, PagerKey{' ', kPageDown},
    PagerKey{'b', kPageUp},       PagerKey{'q', kQuit},     PagerKey{'F', kFollow},
};

}  // namespace

ViewerCommand PagerCommand(char typed) {
    for (const PagerKey& key : kPagerKeys)
        if (key.typed == typed) return key.command;
    return kCommandNone;
}
