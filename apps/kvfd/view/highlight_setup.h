// The viewer's highlighting rules, gathered at start: --highlight first, then
// the rules file, then the defaults for the common levels (the first rule
// that matches a line gives its tint).
#pragma once
#include <string>
#include <vector>

#include "highlight_rules.h"

// Each rule refused is one message in `errors`, naming where it came from.
void LoadHighlightRules(const std::vector<std::string>& commandLine, logscan::HighlightRules& rules,
                        std::vector<std::string>& errors);
