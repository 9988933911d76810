// The form file: the saved properties of every control, as readable text.
//
//   # kvfd form file
//   Begin KvFileDisplay fd1
//     Left = 10
//     FontName = "Courier New"
//     [31] = 1
//   End
//
// A property whose name is not a plain word of its own (" ", or a name used
// twice) is written by its slot number in brackets.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "host_state.h"
#include "properties.h"
#include "standard_names.h"

namespace kvhost {

using namespace detail;

namespace {

bool PlainUniqueName(const PropertyInfo& p) {
    if (p.name.empty() || !std::all_of(p.name.begin(), p.name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
        return false;
    return State().classInfo.FindProperty(p.name) == &p;
}

std::string SavedName(const PropertyInfo& p) {
    return PlainUniqueName(p) ? p.name : "[" + std::to_string(p.index) + "]";
}

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

bool ParseValueText(const std::string& text, Value* out, std::string* why) {
    if (!text.empty() && text.front() == '"') {
        std::string s;
        if (!UnquoteText(text, &s, why)) return false;
        *out = Value(s);
        return true;
    }
    int32_t n;
    if (!ParseNumber(text, &n)) return *why = "bad number " + text, false;
    *out = Value(n);
    return true;
}

}  // namespace

bool Form::SaveFormFile(const std::string& path, std::string* error) const {
    std::ostringstream out;
    out << "# kvfd form file\n";
    const ClassInfo& info = State().classInfo;
    for (Control* c : Controls()) {
        out << "Begin " << info.className << ' ' << c->Name() << '\n';
        for (const PropertyInfo& p : info.properties) {
            if (!p.Saved() || (p.standard && p.name.empty())) continue;
            Value v;
            if (!GetProperty(c->Handle(), p, &v).Ok()) continue;
            out << "  " << SavedName(p) << " = " << FormatValue(p.type, v) << '\n';
        }
        out << "End\n";
    }
    std::ofstream file(path, std::ios::binary);
    if (!(file << out.str())) return Fail(error, "cannot write " + path);
    return true;
}

bool Form::LoadFormFile(const std::string& path, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return Fail(error, "cannot open " + path);
    const std::string className = State().classInfo.className;
    std::string line, controlName;
    bool inControl = false;
    std::vector<std::pair<std::string, Value>> saved;
    for (int number = 1; std::getline(file, line); ++number) {
        const std::string where = path + ":" + std::to_string(number) + ": ";
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (!inControl) {
            std::istringstream words(line);
            std::string begin, cls;
            if (!(words >> begin >> cls >> controlName) || begin != "Begin" || cls != className)
                return Fail(error, where + "expected Begin " + className + " NAME");
            inControl = true;
            saved.clear();
            continue;
        }
        if (line == "End") {
            PropError err;
            CreateControl(controlName, 0, 0, 0, 0, saved, &err);
            if (!err.Ok()) return Fail(error, where + controlName + ": " + err.text);
            inControl = false;
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) return Fail(error, where + "expected NAME = VALUE");
        Value v;
        std::string why;
        if (!ParseValueText(Trim(line.substr(eq + 1)), &v, &why)) return Fail(error, where + why);
        saved.emplace_back(Trim(line.substr(0, eq)), v);
    }
    if (inControl) return Fail(error, path + ": missing End");
    return true;
}

}  // namespace kvhost
