#include "font_check.h"

#include <locale.h>

#include "kv16/gdi.h"

namespace {

// The thread reads fontconfig's numbers in the "C" locale the process keeps:
// SDL sets the user's for the whole process while it opens the input method.
class CLocaleOnThisThread {
public:
    CLocaleOnThisThread() : own_(newlocale(LC_ALL_MASK, "C", locale_t(0))) {
        if (own_) before_ = uselocale(own_);
    }
    ~CLocaleOnThisThread() {
        if (!own_) return;
        uselocale(before_);
        freelocale(own_);
    }
    CLocaleOnThisThread(const CLocaleOnThisThread&) = delete;
    CLocaleOnThisThread& operator=(const CLocaleOnThisThread&) = delete;

private:
    locale_t own_;
    locale_t before_ = LC_GLOBAL_LOCALE;
};

}  // namespace

FontCheck::FontCheck(const std::string& face)
    : installed_(std::async(std::launch::async, [face] {
          const CLocaleOnThisThread c;
          return IsFontInstalled(face.c_str()) != FALSE16;
      })) {}

FontCheck::~FontCheck() {
    if (installed_.valid()) installed_.wait();
}

bool FontCheck::Installed() { return installed_.get(); }
