/*
 * Turns a stream of small numeric choices into a host configuration and a script of text commands.
 * ReadVocabulary starts the host to collect property and event names; GenerateScript hands them to
 * a Writer, which appends line after line to one string. The Writer keeps track of which controls
 * live and which is current, so that its next command has a living one to work on. Adding,
 * dropping or reordering a draw can change the script that a given seed or input yields.
 */
#include "script_grammar.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "large_files.h"

namespace kvfuzz {
namespace {

using kvhost::PropType;

// Kept as text, since AnyNumber writes them bare and AnyString in quotes. Several sit on either
// side of a limit: 32767 and 32768, -32768 and -32769. The count in a table's type must match its
// entries; with too few, the rest would be empty strings and still compile.
constexpr std::array<std::string_view, 19> kEdgeNumbers = {
    "0", "-1", "1", "32767", "32768", "-32769", "65535", "2147483647", "-2147483648", "-32768",
    "2", "3", "5", "100", "65534", "&HFFFFFFFF", "&H80000005", "&HFFFFFF", "True"};

// Relative to tests/scripts: files with lines longer than a read chunk,
// binary bytes, no bytes, and names that cannot be opened.
constexpr std::array<std::string_view, 13> kFiles = {
    "../data/three_lines.txt",        "../data/hundred_lines.txt", "../data/fuzz/long_line.txt",
    "../data/fuzz/binary.bin",        "../data/fuzz/empty.txt",    "../data/fuzz/crlf.txt",
    "../data/fuzz/no_final_newline.txt", "../data/missing.txt",     "../data",
    "",                               "/dev/null",                 "../data/fuzz/long_line.txt",
    "../data/hundred_lines.txt"};

// The doubled backslashes leave one in the script: these are escapes written out as text, not the
// bytes themselves.
constexpr std::array<std::string_view, 12> kWords = {
    "line", "LINE 5", "Line   23", "fox", "zz", "\\t", "end", "x", "line 99", "\\xff\\x01", "word", " "};

constexpr std::array<std::string_view, 17> kKeys = {
    "Up", "Down", "Left", "Right", "PageUp", "PageDown", "Home", "End", "Insert",
    "Tab", "Enter", "Escape", "a", "Z", "7", "-", "%"};
// Two of the five are empty, so a draw gives no prefix two times in five.
constexpr std::array<std::string_view, 5> kKeyPrefixes = {"", "", "Ctrl+", "Shift+", "Alt+"};

constexpr std::array<std::string_view, 9> kVScrollCodes = {
    "LineUp", "LineDown", "PageUp", "PageDown", "ThumbPosition", "ThumbTrack", "Top", "Bottom", "EndScroll"};
constexpr std::array<std::string_view, 4> kHScrollOnly = {"LineLeft", "LineRight", "PageLeft", "PageRight"};
constexpr std::array<std::string_view, 7> kScrollPositions = {"0", "1", "32767", "32768", "65535", "5", "99"};
constexpr std::array<std::string_view, 10> kCoordinates = {
    "0", "-1", "5", "20", "150", "-32768", "32767", "1000", "-500", "99"};

// Controls: fd1 and fd2 are tracked by the generator; fd3 may be destroyed
// by handlers at any time, so the top level never addresses it by name.
constexpr std::array<std::string_view, 2> kTracked = {"fd1", "fd2"};
constexpr std::string_view kVictim = "fd3";

// Costs one draw, and an entry listed twice comes up twice as often. The result refers into the
// table, so a table built inside the call must have its entry copied within the same expression.
template <typename T, size_t N>
const T& Pick(ChoiceSource& c, const std::array<T, N>& table) {
    return table[c.Below(N)];
}

// True when the draw is 0. A FuzzedDataProvider that has run out of bytes answers with the low end
// of the range, so from then on this is true for such a source.
bool OneIn(ChoiceSource& c, uint32_t n) { return c.Below(n) == 0; }

// Escapes nothing: the body must already have its quotes and backslashes in the form the script
// needs, as BinaryText sees to.
std::string Quoted(std::string_view body) { return std::string("\"").append(body).append("\""); }

// Just the length is drawn; the letters follow from it, so 70000 characters cost one choice. Steps
// of 7 pass through all 26 letters before repeating, and the length sets the start: 80 begins with
// "cj".
std::string LongText(ChoiceSource& c) {
    static constexpr std::array<size_t, 6> kLengths = {80, 81, 255, 256, 5000, 70000};
    const size_t n = Pick(c, kLengths);
    std::string s;
    s.reserve(n);
    for (size_t i = 0; i < n; ++i) s.push_back(char('a' + (i * 7 + n) % 26));
    return s;
}

std::string BinaryText(ChoiceSource& c) {
    std::string s;
    const uint32_t n = 1 + c.Below(40);
    // Exactly a backslash, an x, two hex digits and the closing zero.
    char hex[5];
    for (uint32_t i = 0; i < n; ++i) {
        const unsigned b = c.Below(256);
        if (b == '"' || b == '\\' || b < 0x20 || b > 0x7E) {
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            s += hex;
        } else {
            s.push_back(char(b));
        }
    }
    return s;
}

std::string AnyString(ChoiceSource& c) {
    switch (c.Below(6)) {
    case 0: return Quoted(Pick(c, kWords));
    case 1: return Quoted(LongText(c));
    case 2: return Quoted(BinaryText(c));
    case 3: return Quoted(Pick(c, kFiles));
    case 4: return Quoted("");
    default: return Quoted(Pick(c, kEdgeNumbers));  // digits as text
    }
}

std::string AnyNumber(ChoiceSource& c) {
    // Below(200) gives 0 to 199, so these run from -20 to 179.
    if (OneIn(c, 4)) return std::to_string(int(c.Below(200)) - 20);
    return std::string(Pick(c, kEdgeNumbers));
}

const Vocabulary::Property& AnyProperty(ChoiceSource& c, const Vocabulary& v) {
    // One time in three a property that moves the view, the selection or the file.
    static constexpr std::array<std::string_view, 12> kBusy = {
        "FileName", "TopLineNumber", "SelStart", "SelLength", "FindString", "LineNumber",
        "MinLine", "FindLimit", "FindCase", "SelText", "SearchDialog", "TopByteOffset"};
    // The wanted name may not be in the vocabulary, as at design time; then a second draw takes
    // one from the whole list. That list must not be empty.
    if (OneIn(c, 3)) {
        const std::string_view want = Pick(c, kBusy);
        for (const auto& p : v.properties)
            if (p.name == want) return p;
    }
    return v.properties[c.Below(uint32_t(v.properties.size()))];
}

// Writes one script and is then done with: the text, the living controls and the large files used
// build up and are not reset. It holds references, so the vocabulary and the source must outlive
// it. alive_ follows the top-level lines alone; what a handler may destroy later is not entered
// there.
class Writer {
public:
    Writer(const Vocabulary& v, ChoiceSource& c) : v_(v), c_(c) {}

    std::string Script(int maxCommands) {
        if (OneIn(c_, 3)) Line("form " + std::string(Pick(c_, std::array<std::string_view, 4>{"400 300", "1 1", "32000 200", "200 32000"})));
        MakeControl(kVictim);
        for (std::string_view name : kTracked)
            if (!OneIn(c_, 4)) MakeControl(name);
        // When neither tracked control was made, one case in sixteen, this names fd3; the first
        // command then makes a tracked one.
        Line("use " + std::string(current_));
        // Counts commands, not lines: a single Dialog can write six. A source that runs dry ends
        // the script early.
        for (int i = 0; i < maxCommands && !c_.Exhausted(); ++i) Command();
        // The change lines go in front but are made last, because largeUsed_ is complete only
        // after the commands are written.
        return ChangeLines() + out_;
    }

private:
    void Line(const std::string& text) { out_ += text + "\n"; }

    // Mostly a value of the property's own type; sometimes the other kind.
    std::string ValueFor(const Vocabulary::Property& p) {
        const bool wantString = p.type == PropType::String;
        // Tested before the FileName case, so a file name too can turn into a bare number, and no
        // large file is noted then.
        if (OneIn(c_, 8)) return wantString ? AnyNumber(c_) : AnyString(c_);
        if (!wantString) return AnyNumber(c_);
        if (p.name == "FileName") return FileName();
        return AnyString(c_);
    }

    // One time in four (or when asked) a large file, remembered for the
    // change lines.
    std::string FileName(bool large = false) {
        if (!large && !OneIn(c_, 4)) return Quoted(Pick(c_, kFiles));
        const std::string_view name = Pick(c_, kLargeFiles);
        // Repeats are kept, so a file named in several lines is more likely to be picked for a
        // change.
        largeUsed_.emplace_back(name);
        return Quoted(std::string(kLargePrefix) + std::string(name));
    }

    // Changes to large files the script loads, at reads that fall in a
    // first load, in a later one or between them (painting reads too).
    std::string ChangeLines() {
        static constexpr std::array<unsigned, 10> kReads = {1, 2, 3, 5, 9, 40, 100, 139, 160, 330};
        // The largest, 17 MB, is more than four of the five files hold: shrinking by it empties
        // them, while the 20 MB file keeps 3 MB and 777 bytes.
        static constexpr std::array<int64_t, 6> kBytes = {1, 100, 65536, 1 << 20, 9 << 20, 17 << 20};
        if (largeUsed_.empty() || OneIn(c_, 2)) return {};
        std::string lines;
        for (uint32_t n = 1 + c_.Below(2); n > 0; --n) {
            // Values in braces are worked out from left to right, which fixes the order of these
            // four draws.
            FileChange change{largeUsed_[c_.Below(uint32_t(largeUsed_.size()))], Pick(c_, kReads),
                              OneIn(c_, 2) ? FileChange::Kind::Grow : FileChange::Kind::Shrink, Pick(c_, kBytes)};
            lines += ChangeLine(change) + "\n";
        }
        return lines;
    }

    // Any name but fd1 lands in the second slot, so fd3 must not be passed here or to SetAlive;
    // callers rule it out first.
    bool Alive(std::string_view name) const { return alive_[name == kTracked[0] ? 0 : 1]; }
    void SetAlive(std::string_view name, bool on) { alive_[name == kTracked[0] ? 0 : 1] = on; }

    void MakeControl(std::string_view name) {
        static constexpr std::array<std::string_view, 6> kRects = {
            "0 0 200 100", "10 10 300 120", "0 0 1 1", "5 5 0 0", "-100 -100 150 150", "0 0 32767 32767"};
        Line("control " + std::string(name) + " " + std::string(Pick(c_, kRects)));
        if (name != kVictim) SetAlive(name, true);
        // The new control counts as current without a "use" line, so commands may follow at once.
        current_ = name;
    }

    // Keeps a tracked control current, making one when none lives.
    void EnsureCurrent() {
        // Needed after SwitchOrRebuild destroyed the current control, since it leaves current_
        // alone. With fd1 gone and fd2 living, the next command is preceded by "use fd2".
        if (current_ != kVictim && Alive(current_)) return;
        for (std::string_view name : kTracked)
            if (Alive(name)) {
                current_ = name;
                return Line("use " + std::string(name));
            }
        MakeControl(Pick(c_, kTracked));
    }

    void Command() {
        EnsureCurrent();
        // The number of case labels is the weight: Set has four of the twenty, Key and Handler two
        // each. Changing the 20 without the labels shifts the share of the default branch.
        switch (c_.Below(20)) {
        case 0: case 1: case 2: case 3: return Set();
        case 4: return Line("get " + AnyProperty(c_, v_).name);
        case 5: case 6: return Key();
        case 7: return Mouse();
        case 8: return Scroll();
        case 9: return Dialog();
        case 10: case 11: return Handler();
        case 12: return Line("pump");
        case 13: return SwitchOrRebuild();
        case 14: return Line(OneIn(c_, 2) ? "clipboard" : "key Ctrl+Insert");
        case 15: return Line("syscolor " + std::to_string(c_.Below(19)) + " " +
                             std::string(Pick(c_, std::array<std::string_view, 4>{"0", "16777215", "255", "8421504"})));
        case 16: return Line("rdblclick " + std::string(Pick(c_, kCoordinates)) + " " + std::string(Pick(c_, kCoordinates)));
        case 17: return LoadAndSearch();
        case 18: return OtherControlSet();
        // Rare: encoding a large form's picture costs more than the rest of a script.
        default: return Line(OneIn(c_, 5) ? "snapshot fuzz_snapshot.png" : "pump");
        }
    }

    // Loads a file (design mode has no FileName: some other property then).
    std::string Load(const std::string& owner, bool large = false) {
        // owner is empty for the current control, or a name with its dot, as in "fd1.", and is put
        // straight before the property.
        for (const auto& p : v_.properties)
            if (p.name == "FileName") return "set " + owner + "FileName " + FileName(large);
        const auto& p = AnyProperty(c_, v_);
        return "set " + owner + p.name + " " + ValueFor(p);
    }

    // A load; half the time of a large file and a search from its start:
    // long stretches are searched on worker threads.
    void LoadAndSearch() {
        // A longer list afterwards shows that Load really named a large file. With a small file,
        // or no FileName in the vocabulary, it has not grown and the search is left out.
        const size_t large = largeUsed_.size();
        Line(Load("", OneIn(c_, 2)));
        if (largeUsed_.size() == large) return;
        if (OneIn(c_, 2)) Line("set SelStart " + std::string(Pick(c_, std::array<std::string_view, 3>{"0", "1", "65535"})));
        Line("set FindString " + Quoted(Pick(c_, kWords)));
    }

    // Another control's property, addressed as fd2.NAME.
    void OtherControlSet() {
        const auto& p = AnyProperty(c_, v_);
        Line("set " + std::string(Other()) + "." + p.name + " " + ValueFor(p));
    }

    void Set() {
        const auto& p = AnyProperty(c_, v_);
        Line("set " + p.name + " " + ValueFor(p));
    }

    // Punctuation is typed as itself, so it takes no prefix.
    std::string KeyWord() {
        const std::string_view key = Pick(c_, kKeys);
        // The length test lets names such as "Up" through to the prefixes; "-" and "%" return
        // here. isalnum needs the cast, as a negative char is outside its range.
        if (key.size() == 1 && !std::isalnum(static_cast<unsigned char>(key[0]))) return std::string(key);
        return std::string(Pick(c_, kKeyPrefixes)) + std::string(key);
    }

    void Key() {
        std::string line = "key " + KeyWord();
        // One key in three repeats, mostly 1 to 5 times; one in four of those draws from 1 to 300.
        if (OneIn(c_, 3)) line += " x" + std::to_string(1 + c_.Below(OneIn(c_, 4) ? 300 : 5));
        Line(line);
    }

    void Mouse() {
        static constexpr std::array<std::string_view, 3> kActions = {"down", "move", "up"};
        // A press, drags that leave the window far behind, and the release.
        const int moves = int(c_.Below(4));
        Line("mouse down " + std::string(Pick(c_, kCoordinates)) + " " + std::string(Pick(c_, kCoordinates)));
        for (int i = 0; i < moves; ++i)
            Line("mouse move " + std::string(Pick(c_, kCoordinates)) + " " + std::string(Pick(c_, kCoordinates)));
        // The closing action is drawn as well: "up" is one of three, and one time in five there is
        // no line, so the button can still be down when the next command comes.
        if (!OneIn(c_, 5))
            Line("mouse " + std::string(Pick(c_, kActions)) + " " + std::string(Pick(c_, kCoordinates)) + " " +
                 std::string(Pick(c_, kCoordinates)));
    }

    void Scroll() {
        const bool horizontal = OneIn(c_, 2);
        // A vertical scroll never gets the horizontal names, but half of the horizontal ones use
        // the vertical names, as in "hscroll LineUp".
        std::string code(horizontal && OneIn(c_, 2) ? Pick(c_, kHScrollOnly) : Pick(c_, kVScrollCodes));
        std::string line = std::string(horizontal ? "hscroll " : "vscroll ") + code;
        if (OneIn(c_, 2)) line.append(" ").append(Pick(c_, kScrollPositions));
        Line(line);
    }

    void Dialog() {
        // None to four dialog lines come first; the line that sets SearchDialog is always the last
        // one written.
        const int actions = int(c_.Below(5));
        for (int i = 0; i < actions; ++i) {
            switch (c_.Below(4)) {
            case 0: Line("dialog type " + (OneIn(c_, 3) ? AnyString(c_) : Quoted(Pick(c_, kWords)))); break;
            case 1: Line(std::string("dialog check MatchCase ") + (OneIn(c_, 2) ? "on" : "off")); break;
            case 2: Line("dialog press FindNext"); break;
            default: Line(std::string("dialog press ") + (OneIn(c_, 2) ? "Cancel" : "Help")); break;
            }
        }
        if (OneIn(c_, 3)) Line("set SearchHelp True");
        Line("set SearchDialog " + (OneIn(c_, 4) ? AnyString(c_) : Quoted(Pick(c_, kWords))));
    }

    // What a handler does when its event comes.
    std::string HandlerCommand() {
        // Must return a single command without a line feed, because Handler puts it on the same
        // line after the event's name.
        switch (c_.Below(9)) {
        case 0: case 1: {
            const auto& p = AnyProperty(c_, v_);
            return "set " + p.name + " " + ValueFor(p);
        }
        case 2: return Load("");
        // Mostly fd3, which no top-level line depends on; one time in six a tracked control, to
        // have one vanish while the script still uses it.
        case 3: return "destroy " + std::string(OneIn(c_, 6) ? Other() : kVictim);
        case 4: return "key " + KeyWord();
        case 5: return "get " + AnyProperty(c_, v_).name;
        case 6: {
            const auto& p = AnyProperty(c_, v_);
            return "set " + std::string(Other()) + "." + p.name + " " + ValueFor(p);
        }
        case 7: return "pump";
        default: return OneIn(c_, 2) ? "dialog press Cancel" : "set SearchDialog " + Quoted(Pick(c_, kWords));
        }
    }

    void Handler() {
        const std::string& event = v_.events[c_.Below(uint32_t(v_.events.size()))];
        // Gives lines such as "on LoadComplete destroy fd3". Nothing is carried out here, so the
        // Writer's own state of the controls stays as it was.
        Line("on " + event + " " + HandlerCommand());
    }

    std::string_view Other() const {
        // Falls back to the current control when no second one lives, so the result is still a
        // usable name. EnsureCurrent has run by then, which keeps fd3 from being returned.
        for (std::string_view name : kTracked)
            if (name != current_ && Alive(name)) return name;
        return current_;
    }

    void SwitchOrRebuild() {
        const std::string_view name = Pick(c_, kTracked);
        // Whatever is drawn, a name that is not alive gets made. A living one is switched to,
        // destroyed, or given a load by name, as in "set fd2.FileName", which leaves current_
        // unchanged.
        switch (c_.Below(3)) {
        case 0:
            if (!Alive(name)) return MakeControl(name);
            current_ = name;
            return Line("use " + std::string(name));
        case 1:
            if (!Alive(name)) return MakeControl(name);
            SetAlive(name, false);
            return Line("destroy " + std::string(name));
        default:
            if (Alive(name)) return Line(Load(std::string(name) + "."));
            return MakeControl(name);
        }
    }

    const Vocabulary& v_;
    ChoiceSource& c_;
    std::string out_;
    std::string_view current_ = kTracked[0];
    bool alive_[2] = {false, false};
    // Filled by FileName, also for loads inside handlers; ChangeLines picks from it and
    // LoadAndSearch watches its size.
    std::vector<std::string> largeUsed_;
};

}  // namespace

Vocabulary ReadVocabulary(const kvhost::HostConfig& config) {
    Vocabulary v;
    kvhost::Host& host = kvhost::Host::Instance();
    std::string error;
    // A host that does not start gives an empty vocabulary, which GenerateScript turns into an
    // empty script; the error text is dropped.
    if (!host.Start(config, &error)) return v;
    for (const kvhost::PropertyInfo& p : host.Class().properties) {
        // Names that scripts cannot write as one word, and run-time-only ones at design time.
        if (p.name.empty() || p.name.find_first_of(" .\"") != std::string::npos) continue;
        if (config.designMode && p.RunTimeOnly()) continue;
        v.properties.push_back({p.name, p.type});
    }
    for (const kvhost::EventInfo& e : host.Class().events)
        if (!e.name.empty()) v.events.push_back(e.name);
    // Names and types have been copied into v by now, so the result does not depend on the host
    // still running.
    host.Stop();
    return v;
}

kvhost::HostConfig ChooseConfig(ChoiceSource& choices) {
    static constexpr std::array<uint16_t, 3> kVersions = {0x0100, 0x0200, 0x0300};
    kvhost::HostConfig config;
    config.hostVersion = Pick(choices, kVersions);
    config.designMode = OneIn(choices, 5);
    config.relocate = OneIn(choices, 4);
    return config;
}

std::string GenerateScript(const Vocabulary& vocabulary, ChoiceSource& choices, int maxCommands) {
    // Drawing from an empty list would call Below(0), whose n - 1 wraps round in an unsigned
    // source.
    if (vocabulary.properties.empty() || vocabulary.events.empty()) return {};
    return Writer(vocabulary, choices).Script(maxCommands);
}

std::string ConfigLine(const kvhost::HostConfig& config) {
    std::string line = "# kvfd run --host-version ";
    // Knows the three versions ChooseConfig draws from; any other would be written as 3.00.
    // Version 0x0200 at design time gives "# kvfd run --host-version 2.00 --design".
    line += config.hostVersion == 0x0100 ? "1.00" : config.hostVersion == 0x0200 ? "2.00" : "3.00";
    if (config.designMode) line += " --design";
    if (config.relocate) line += " --relocate";
    return line;
}

}  // namespace kvfuzz
