/*
 * Feeds the rules from each source in turn, gathering refusals as messages, so one bad rule does
 * not stop the others.
 */
#include "highlight_setup.h"

#include <fstream>
#include <sstream>

void LoadHighlightRules(const std::vector<std::string>& commandLine, logscan::HighlightRules& rules,
                        std::vector<std::string>& errors) {
    for (const std::string& rule : commandLine) {
        std::string error;
        if (!rules.Add(rule, error)) errors.push_back("--highlight '" + rule + "': " + error);
    }
    const std::string path = logscan::HighlightRulesPath();
    // A rules file that cannot be opened is passed over without a message; having none is normal.
    if (std::ifstream file{path}) {
        std::ostringstream text;
        text << file.rdbuf();
        std::vector<std::string> fileErrors;
        rules.AddFile(text.str(), fileErrors);
        for (const std::string& e : fileErrors) errors.push_back(path + ":" + e);
    }
    rules.AddDefaults();
}
