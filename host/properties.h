// The property protocol, driven by the flag bits read from the class tables.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host_state.h"

namespace kvhost::detail {

// Null for an unknown name; "[N]" names slot N. Run-time-only properties
// are unknown in design mode.
const PropertyInfo* ResolveProperty(std::string_view name);
const PropertyInfo* PropertyAt(int index);
// "[N]", the name of slot N that ResolveProperty takes.
std::string SlotName(int index);
// As ResolveProperty, but a saved property answers in design mode too: a form
// carries its hidden saved values whichever mode loads or saves it.
const PropertyInfo* ResolveSavedProperty(std::string_view name);

PropError SetProperty(HCTL control, const PropertyInfo& p, const Value& value);
PropError GetProperty(HCTL control, const PropertyInfo& p, Value* out);
// The module's SetPropertyThroughHost: a number, or a far pointer to text for a string property.
void SetPropertyFromModule(HCTL control, int index, DWORD value);
// The host's default answer to the property messages.
LONG DefaultPropertyMessage(HCTL control, UINT msg, WPARAM index, LONG lParam);
// Frees the host strings that the host stored into the record.
void FreeStoredStrings(HCTL control);

// A 16-bit integer property holds no more; storing the low half would turn
// 100000 into -31072 without a word.
inline bool FitsInt16(int32_t n) { return n >= INT16_MIN && n <= INT16_MAX; }

// Standard properties (standard_properties.cpp).
void InitStandardValues(ControlState& c, const std::string& name, int x, int y, int w, int h, int tabIndex);
PropError SetStandard(ControlState& c, const PropertyInfo& p, const Value& value);
PropError GetStandard(ControlState& c, const PropertyInfo& p, Value* out);
// Makes the font of the Font* values and gives it to the window.
void ApplyFont(ControlState& c);
// Deletes the control's font and the replaced ones, as its window goes.
void DeleteFonts(ControlState& c);
int StandardInt(const ControlState& c, int code);
std::string StandardText(const ControlState& c, int code);

}  // namespace kvhost::detail
