// A program's session with one control on a form, for searches: the file,
// the search properties and the events they raise, seen through the host.
#pragma once
#include <string>
#include <vector>

#include "input_session.h"

namespace searchtest {

class SearchSession : public input_session::InputSession {
protected:
    // Shows `bytes` with `rows` whole rows and clears the events of loading.
    void Show(const std::string& bytes, int rows = 10) { ASSERT_NE(ShowFile(bytes, rows), nullptr); }

    kvhost::PropError Find(const std::string& pattern, int findCase = 0) {
        EXPECT_TRUE(Set("FindCase", findCase).Ok());
        return Set("FindString", pattern);
    }
    void Select(int32_t start, int32_t length = 0) {
        ASSERT_TRUE(Set("SelStart", start).Ok());
        ASSERT_TRUE(Set("SelLength", length).Ok());
    }
    std::pair<int32_t, int32_t> Selection() { return {Number("SelStart"), Number("SelLength")}; }
    std::string Text(const std::string& name) {
        kvhost::Value v;
        EXPECT_TRUE(control_->Get(name, &v).Ok()) << name;
        return v.text;
    }
};

}  // namespace searchtest
