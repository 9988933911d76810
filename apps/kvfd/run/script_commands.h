// The table of session-script commands.
#pragma once
#include <string>
#include <string_view>

class ScriptRunner;
struct ScriptLine;

struct ScriptCommand {
    const char* name;
    int minArgs, maxArgs;  // words after the command
    void (*run)(ScriptRunner& runner, const ScriptLine& line);
};

const ScriptCommand* FindScriptCommand(std::string_view name);
// Empty when `line` has as many words after its command as `command` takes,
// else what is wrong.
std::string WordCountError(const ScriptCommand& command, const ScriptLine& line);
