// The texts of the program's run-time errors: one row per number. Numbers a
// control registered with SetErrorText come next, then a general text.
#include <array>
#include <string_view>

#include "host_state.h"

namespace kvhost::detail {
namespace {

struct ErrorText {
    LONG number;
    std::string_view text;
};

constexpr std::array kErrorTexts{
    ErrorText{ERR_OVERFLOW, "Overflow"},
    ErrorText{ERR_OUT_OF_MEMORY, "Out of memory"},
    ErrorText{ERR_TYPE_MISMATCH, "Type mismatch"},
    ErrorText{ERR_OUT_OF_STACK_SPACE, "Out of stack space"},
    ErrorText{ERR_DEVICE_IO, "Device I/O error"},
    ErrorText{ERR_OBJECT_NOT_SET, "Object variable not set"},
    ErrorText{ERR_CANNOT_UNLOAD_HERE, "Unable to unload within this context"},
    ErrorText{ERR_INVALID_PROPERTY_VALUE, "Invalid property value"},
    ErrorText{ERR_PROPERTY_READ_ONLY, "Property is read-only"},
    ErrorText{ERR_PROPERTY_WRITE_ONLY, "Property is write-only"},
};

// ErrorFor returns the first row that matches, so a second row with the same number would never be
// reached. Evaluated at compile time, this turns such a row into a build error.
constexpr bool NumbersAreUnique() {
    for (size_t i = 0; i < kErrorTexts.size(); ++i)
        for (size_t j = i + 1; j < kErrorTexts.size(); ++j)
            if (kErrorTexts[i].number == kErrorTexts[j].number) return false;
    return true;
}
static_assert(NumbersAreUnique(), "one text per error number");

}  // namespace

// Number 0 gives an empty PropError, so a control's result can be passed straight in. The fixed
// table is searched before the registered texts, which means a control cannot replace a text
// listed above. A number found in neither keeps its value and gets the general text.
PropError ErrorFor(LONG number) {
    if (number == 0) return {};
    for (const ErrorText& e : kErrorTexts)
        if (e.number == number) return {int(number), std::string(e.text)};
    auto it = State().errorTexts.find(int(number));
    return {int(number), it != State().errorTexts.end() ? it->second : "Application-defined or object-defined error"};
}

}  // namespace kvhost::detail
