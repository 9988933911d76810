/*
 * Key and Text ask the program's filters first, then append to the one queue that Next empties
 * oldest first, so keys and characters keep their order.
 */
#include "view_input.h"

#include "kv16/user.h"

bool TypesText(UINT vk, bool ctrlOrAlt) {
    if (ctrlOrAlt) return false;
    return vk == VK_SPACE || (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z');
}

void InputFeed::Key(const KeyPress& key, bool repeat) {
    if (key.virtualKey == 0) return;
    const UINT vk = events_ && events_->key ? events_->key(key) : key.virtualKey;
    if (vk == 0) return;
    InputEvent ev{key.down ? InputKind::KeyDown : InputKind::KeyUp};
    ev.virtualKey = vk;
    ev.repeat = repeat;
    // Judged by the key the filter returned, not the one pressed; a release never announces a
    // character.
    ev.charFollows = key.down && TypesText(vk, key.ctrl || key.alt);
    pending_.push_back(ev);
}

void InputFeed::Text(const std::string& ansi) {
    if (events_ && events_->text && events_->text(ansi)) return;
    for (char c : ansi) {
        InputEvent ch{InputKind::Char};
        // Without the cast, 0xE9 in a signed char would be -23, not 233.
        ch.character = BYTE(c);
        pending_.push_back(ch);
    }
}

bool InputFeed::Next(InputEvent& out) {
    if (pending_.empty()) return false;
    out = pending_.front();
    pending_.pop_front();
    return true;
}
