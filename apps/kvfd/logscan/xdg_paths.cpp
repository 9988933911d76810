/*
 * Builds per-user file paths from the environment. A relative variable counts as unset, and
 * without HOME the path starts at the root.
 */
#include "xdg_paths.h"

#include <cstdlib>

namespace logscan {

std::string XdgFile(const char* variable, const char* homeFallback, const char* leaf) {
    const char* base = std::getenv(variable);
    if (base && *base == '/') return std::string(base) + "/kvfd/" + leaf;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/" + homeFallback + "/kvfd/" + leaf;
}

}  // namespace logscan
