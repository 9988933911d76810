/*
 * Reads the command's words into a host configuration, starts the single host instance with it,
 * prints the class that instance holds and stops it again. Words are checked before the host is
 * started, so a usage error leaves the host untouched. The output is one class line, then P lines
 * for properties, E lines for events and a closing value-property line.
 */
#include "classinfo.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "kvhost/host.h"
#include "common/options.h"
#include "common/subcommand.h"

namespace {

std::string TypeName(const kvhost::PropertyInfo& p) {
    switch (p.type) {
        case kvhost::PropType::String: return "string";
        case kvhost::PropType::Int16: return "int16";
        case kvhost::PropType::Int32: return "int32";
        case kvhost::PropType::Bool: return "bool";
        case kvhost::PropType::Color: return "color";
        // The largest value goes into the word, so an enumMax of 3 prints as "enum:3".
        case kvhost::PropType::Enum: return "enum:" + std::to_string(p.enumMax);
    }
    // A type outside the cases above still prints, as "type" and its number, so the line keeps its
    // columns.
    return "type" + std::to_string(int(p.type));
}

// Names print as stored; one that is no plain word (the hidden " ") is quoted.
std::string PrintedName(const std::string& name) {
    // The cast matters where char is signed: a byte past ASCII would reach isgraph as a negative
    // number, which is undefined.
    for (const char c : name)
        if (!std::isgraph(static_cast<unsigned char>(c))) return kvhost::QuoteText(name);
    // An empty name never enters the loop, so it is quoted here; printed bare it would leave a gap
    // and shift the columns.
    return name.empty() ? kvhost::QuoteText(name) : name;
}

void Print(const kvhost::ClassInfo& c) {
    std::printf("class %s version 0x%04X\n", c.className.c_str(), c.formatVersion);
    for (const auto& p : c.properties) {
        if (p.standard)
            std::printf("P%d std:%d\n", p.index, p.standardCode);
        else
            std::printf("P%d %s %s %d 0x%08X\n", p.index, PrintedName(p.name).c_str(), TypeName(p).c_str(), p.offset,
                        p.flags);
    }
    for (const auto& e : c.events) {
        if (e.standard)
            std::printf("E%d std:%d\n", e.index, e.standardCode);
        else
            std::printf("E%d %s\n", e.index, PrintedName(e.name).c_str());
    }
    if (c.valueProperty < 0)
        std::printf("value-property none\n");
    else
        std::printf("value-property %d\n", c.valueProperty);
}

int RunClassInfo(const CommandLine& line) {
    kvhost::HostConfig config;
    for (size_t i = 0; i < line.args.size(); ++i) {
        const std::string& arg = line.args[i];
        if (arg == "--host-version") {
            // The index goes by address so that the option's value is stepped over too; the loop's
            // own increment then moves to the word after it.
            if (const int status = HostVersionOption(line, &i, &config.hostVersion)) return status;
        } else {
            return UsageError(line.usage, "unexpected argument '" + arg + "'");
        }
    }
    std::string error;
    kvhost::Host& host = kvhost::Host::Instance();
    // A host that did not start gives status 1, apart from the 2 of a usage error, and is not
    // stopped.
    if (!host.Start(config, &error)) return Fail(error, 1);
    Print(host.Class());
    host.Stop();
    return 0;
}

constexpr std::string_view kHelp =
    "Starts the host, loads the control's module and prints its class as the host read it:\n"
    "the class name and format version, each property and event with its index, and the\n"
    "value property.\n"
    "\n"
    "  --host-version V   the host version the module is told (1.00, 2.00 or 3.00; default 3.00)\n";

}  // namespace

const Subcommand kClassInfoCommand{"classinfo", "[--host-version 1.00|2.00|3.00]", kHelp, RunClassInfo};
