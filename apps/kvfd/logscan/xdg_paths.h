// The per-user folders of the XDG base directories, for kvfd's own files.
#pragma once
#include <string>

namespace logscan {

// $VARIABLE/kvfd/leaf when the variable holds an absolute path, else
// $HOME/homeFallback/kvfd/leaf.
std::string XdgFile(const char* variable, const char* homeFallback, const char* leaf);

}  // namespace logscan
