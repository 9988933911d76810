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

#include "forms_internal.h"
#include "host_state.h"
#include "properties.h"
#include "standard_names.h"

namespace kvhost {

using namespace detail;

namespace {

// Compares addresses, so `p` must be an element of the class's own property list, not a copy. Of
// two properties that share a name, at most one can pass; the other is saved by its slot.
bool PlainUniqueName(const PropertyInfo& p) {
    if (p.name.empty() || !std::all_of(p.name.begin(), p.name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
        return false;
    return State().classInfo.FindProperty(p.name) == &p;
}

std::string SavedName(const PropertyInfo& p) {
    return PlainUniqueName(p) ? p.name : SlotName(p.index);
}

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Also drops the '\r' that getline leaves on a line ending in CR LF.
std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// The text alone decides the kind: a leading quote makes a string, anything else must parse as a
// number. The property's type is not consulted here.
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
    // The text is gathered in memory, and the path is opened, which empties an existing file, only
    // once all properties have been read.
    std::ostringstream out;
    out << "# kvfd form file\n";
    const ClassInfo& info = State().classInfo;
    for (Control* c : Controls()) {
        out << "Begin " << info.className << ' ' << c->Name() << '\n';
        for (const PropertyInfo& p : info.properties) {
            if (!p.Saved() || (p.standard && p.name.empty())) continue;
            Value v;
            // A property that cannot be read is left out, and the rest of the form is still saved.
            if (!GetProperty(c->Handle(), p, &v).Ok()) continue;
            out << "  " << SavedName(p) << " = " << FormatValue(p.type, v) << '\n';
        }
        out << "End\n";
    }
    std::ofstream file(path, std::ios::binary);
    if (!(file << out.str())) return Fail(error, "cannot write " + path);
    return true;
}

namespace {

// One Begin ... End block, read whole before anything is made.
struct SavedControl {
    std::string name;
    // Reported for an error that belongs to no single saved value, such as a window that could not
    // be created.
    int endLine = 0;
    std::vector<std::pair<std::string, Value>> saved;
    std::vector<int> lines;  // the line of each saved value
};

// Checks the whole file before any control is made. `open` is the state: while it is null a Begin
// line is expected, otherwise End or NAME = VALUE. Blank lines and lines starting with '#' are
// skipped in both states.
bool ReadFormFile(std::istream& file, const std::string& path, const Form& form, std::vector<SavedControl>* out,
                  std::string* error) {
    const std::string className = State().classInfo.className;
    std::string line;
    SavedControl* open = nullptr;
    int beginLine = 0;
    for (int number = 1; std::getline(file, line); ++number) {
        const std::string where = path + ":" + std::to_string(number) + ": ";
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (!open) {
            std::istringstream words(line);
            std::string begin, cls, name, extra;
            // A fourth word is an error, so a control's name cannot contain spaces.
            if (!(words >> begin >> cls >> name) || (words >> extra) || begin != "Begin" || cls != className)
                return Fail(error, where + "expected Begin " + className + " NAME");
            // The name must be new both to the form and to the blocks read so far, since no
            // control of this file exists yet.
            const bool taken = form.Find(name) ||
                               std::any_of(out->begin(), out->end(), [&](const SavedControl& c) { return c.name == name; });
            if (taken) return Fail(error, where + "a control named " + name + " exists already");
            // The pointer into the vector stays good while the block is filled, because another
            // block is added only after End has cleared it.
            open = &out->emplace_back();
            open->name = name;
            beginLine = number;
            continue;
        }
        if (line == "End") {
            open->endLine = number;
            open = nullptr;
            continue;
        }
        // Splits at the first '=', so a value may hold more of them: Tag = "a=b" gives the name
        // Tag and the value "a=b".
        const size_t eq = line.find('=');
        if (eq == std::string::npos) return Fail(error, where + "expected NAME = VALUE");
        const std::string name = Trim(line.substr(0, eq));
        if (!ResolveSavedProperty(name)) return Fail(error, where + NoPropertyText(name));
        Value v;
        std::string why;
        if (!ParseValueText(Trim(line.substr(eq + 1)), &v, &why)) return Fail(error, where + why);
        open->saved.emplace_back(name, v);
        // Kept in step with `saved`, so that index i in one is index i in the other; LoadFormFile
        // relies on this to find the line of a failed value.
        open->lines.push_back(number);
    }
    if (open) return Fail(error, path + ":" + std::to_string(beginLine) + ": " + open->name + " has no End");
    return true;
}

}  // namespace

bool Form::LoadFormFile(const std::string& path, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return Fail(error, "cannot open " + path);
    std::vector<SavedControl> blocks;
    if (!ReadFormFile(file, path, *this, &blocks, error)) return false;
    // A file that fails part-way leaves the form as it was.
    std::vector<Control*> made;
    for (const SavedControl& b : blocks) {
        PropError err;
        size_t failed = 0;
        // The zero rectangle is only a start: saved Left, Top, Width and Height values are applied
        // before the window is created.
        Control* c = CreateControlOn(*this, b.name, 0, 0, 0, 0, b.saved, &err, &failed);
        // Added before the error is looked at, because a control can come back together with an
        // error and must then be destroyed with the others.
        if (c) made.push_back(c);
        if (!err.Ok()) {
            for (Control* m : made) DestroyControl(*m);
            // With three saved values, a failure of the second gives failed = 1 and the line in
            // lines[1]; failed = 3 means that no saved value was at fault, so the End line is
            // named.
            const int line = failed < b.lines.size() ? b.lines[failed] : b.endLine;
            return Fail(error, path + ":" + std::to_string(line) + ": " + b.name + ": " + err.text);
        }
    }
    return true;
}

}  // namespace kvhost
