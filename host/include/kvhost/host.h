// The program's API: a program hosts the KvFileDisplay control through this
// header. It loads the module, makes forms and controls, sets and gets
// properties by name, handles events, pumps messages and takes snapshots.
// Everything runs on one thread; there is one Host per process.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kv16/types.h"
#include "kv16/vbapi.h"

namespace kvhost {

struct HostConfig {
    uint16_t hostVersion = 0x0300;  // 0x0100, 0x0200 or 0x0300
    bool designMode = false;        // host mode 1 (design) or 2 (run)
    // Relocation stress: every host allocation and host string operation
    // moves every control record and poisons its old place. Also turned on
    // by the environment variable KVFD_HOST_RELOCATE=1.
    bool relocate = false;
    std::string modulePath;  // empty: KVFDVW.so beside libkvhost.so
    int16_t screenWidth = 1024, screenHeight = 768;
};

// A property value: a number (integers, booleans -1/0, colours, enums) or a text.
struct Value {
    enum class Kind { Number, String };
    Kind kind = Kind::Number;
    int32_t number = 0;
    std::string text;

    Value() = default;
    Value(int32_t n) : number(n) {}  // NOLINT: numbers convert implicitly
    Value(const char* s) : kind(Kind::String), text(s) {}
    Value(std::string s) : kind(Kind::String), text(std::move(s)) {}
    bool IsString() const { return kind == Kind::String; }
    bool operator==(const Value&) const = default;
};

// The program's run-time error of a property access; number 0 means success.
struct PropError {
    int number = 0;
    std::string text;
    bool Ok() const { return number == 0; }
};
// Not a run-time error of the program: the name is no property of the class
// (in design mode the run-time-only properties count as unknown too).
constexpr int kUnknownProperty = -1;
// Error numbers are the ERR_ constants of kv16/vbapi.h.

enum class PropType { String = 1, Int16 = 2, Int32 = 3, Bool = 4, Color = 5, Enum = 6 };

struct PropertyInfo {
    int index = 0;
    std::string name;  // own: as stored in the table; standard: the host's name of the code
    bool standard = false;
    int standardCode = -1;
    PropType type = PropType::Int32;  // standard: the host's type for it
    int offset = 0;                   // own properties only
    uint32_t flags = 0;               // own: the table's flags (type in the low byte)
    uint32_t defaultValue = 0;
    int enumMax = 0;
    std::vector<std::string> enumTexts;
    bool RunTimeOnly() const { return !standard && (flags & PF_fNoShow); }
    bool Saved() const;  // own: the save bit; standard: the host saves it
};

struct EventInfo {
    int index = 0;
    std::string name;
    bool standard = false;
    int standardCode = -1;
    uint16_t paramCount = 0, paramWords = 0;
    uint32_t flags = 0;
};

// The class as read from the module's table bytes.
struct ClassInfo {
    uint16_t infoVersion = 0;    // class-information record
    uint16_t formatVersion = 0;  // class record
    uint32_t classFlags = 0;
    FARPTR controlProc = 0;
    uint16_t classStyle = 0;
    uint32_t windowStyle = 0;
    uint16_t recordSize = 0;
    uint16_t bitmapId = 0;
    std::string defaultName, className, parentClass;
    int defaultProperty = 0, defaultEvent = 0;
    int valueProperty = -1;  // -1: none
    uint8_t reserved = 0;
    uint16_t controlVersion = 0;
    FARPTR classRecord = 0;  // where the host read it
    std::vector<PropertyInfo> properties;
    std::vector<EventInfo> events;

    // First property of that name (names compare case-insensitively).
    const PropertyInfo* FindProperty(std::string_view name) const;
    const EventInfo* FindEvent(std::string_view name) const;
};

class Form;
class Control;
using EventHandler = std::function<void(Control&, const std::string& eventName)>;

class Host {
public:
    static Host& Instance();
    // Loads the module, asks VBGETMODELINFO and calls VBINITCC. False with a
    // reason when the module or an export is missing or registration fails.
    bool Start(const HostConfig& config, std::string* error);
    // Destroys every form, calls VBTERMCC, drops the class.
    void Stop();
    bool Running() const;
    const HostConfig& Config() const;
    bool DesignMode() const;
    const ClassInfo& Class() const;  // valid while running

    // Null unless the client area and the window around it are 1 to 32767 pixels each way.
    Form* CreateForm(int clientWidth, int clientHeight, const std::string& caption = "Form1");
    void DestroyForm(Form* form);
    const std::vector<std::unique_ptr<Form>>& Forms() const;

    // Dispatches messages and paints until nothing is pending; false after WM_QUIT.
    bool Pump();
    // Runs for every event of every control before the control's own handlers.
    void SetEventObserver(EventHandler observer);

    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

private:
    Host();
    ~Host();
};

class Form {
public:
    HWND Window() const { return window_; }
    const std::string& Caption() const { return caption_; }
    // Creates a KvFileDisplay at that window rectangle. `saved` are applied
    // after initialisation and before the window exists, as at form load;
    // `err` receives the first failure (of a saved property or of creation).
    // A rectangle beyond 16 bits (error 6) or of negative size (380) makes none.
    Control* CreateControl(const std::string& name, int x, int y, int w, int h,
                           const std::vector<std::pair<std::string, Value>>& saved = {},
                           PropError* err = nullptr);
    Control* Find(std::string_view name) const;  // live controls only
    std::vector<Control*> Controls() const;
    // Plain-text form file with the saved properties of every control.
    bool SaveFormFile(const std::string& path, std::string* error) const;
    // Creates the controls of the file, saved properties applied before each window exists.
    bool LoadFormFile(const std::string& path, std::string* error);
    // Pumps, then writes the client area as a PNG.
    bool WritePng(const std::string& path, std::string* error) const;

    ~Form();

private:
    friend class Host;
    friend struct FormAccess;
    Form() = default;
    HWND window_ = 0;
    std::string caption_;
    std::vector<std::unique_ptr<Control>> controls_;
};

class Control {
public:
    const std::string& Name() const { return name_; }
    HCTL Handle() const { return handle_; }
    HWND Window() const;
    Form& Owner() const { return *form_; }
    bool Alive() const { return handle_ != 0; }

    // As the program would set and get them: own and standard properties by name.
    PropError Set(std::string_view property, const Value& value);
    PropError Get(std::string_view property, Value* out);
    // By index in the class's property list (names may repeat, e.g. " ").
    PropError SetIndex(int index, const Value& value);
    PropError GetIndex(int index, Value* out);
    // The property that `name` addresses, or null (also for run-time-only
    // properties in design mode).
    const PropertyInfo* Property(std::string_view name) const;

    // Handlers run synchronously, in the order added, for own and standard events.
    void OnEvent(EventHandler handler);
    // Destroys the window (WM_DESTROY) and frees the record; the object stays
    // (not Alive) until its form goes. Refused with 365 from inside one of
    // the control's own events.
    PropError Destroy();
    // Test aid: the record's bytes as they are now.
    std::vector<uint8_t> RecordBytes() const;

    ~Control();

private:
    friend class Form;
    friend struct ControlAccess;
    Control() = default;
    std::string name_;
    HCTL handle_ = 0;
    Form* form_ = nullptr;
    std::vector<EventHandler> handlers_;
};

// Why `name` addresses no property of the class now: "unknown property NAME",
// or, in design mode, that it exists at run time only.
std::string NoPropertyText(std::string_view name);

// Text forms shared by transcripts, scripts and form files.
// "..." with the escapes \\ \" \n \r \t and \xHH for other bytes below 0x20 or above 0x7E.
std::string QuoteText(std::string_view text);
// Booleans True/False, colours &H and 8 hex digits, strings quoted, the rest decimal.
std::string FormatValue(PropType type, const Value& value);
// `quoted` starts and ends with a double quote; false with a reason for a bad escape.
bool UnquoteText(std::string_view quoted, std::string* out, std::string* error);
// Decimal (optionally negative), 0x or &H hexadecimal, True (-1) or False (0).
bool ParseNumber(std::string_view word, int32_t* out);

}  // namespace kvhost
