/*
 * Removes ever smaller runs of lines from a script and keeps each removal after which the script
 * still fails. MinimiseScript builds the trial texts; FailsInChild runs each in a fork, so
 * whatever the test does to memory is gone before the next trial.
 */
#include "minimise.h"

#include <csignal>
#include <cstdio>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace kvfuzz {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

}  // namespace

bool FailsInChild(const FailureTest& fails, const std::string& script, unsigned seconds) {
    // Output still buffered here would be copied into the child and could be written twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    // Without a child there is no verdict; false makes the minimiser keep the lines.
    if (child < 0) return false;
    if (child == 0) {
        alarm(seconds);  // the default action ends the child by the signal
        _exit(fails(script) ? 1 : 0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

std::string MinimiseScript(const std::string& script, const FailureTest& fails, unsigned seconds) {
    std::vector<std::string> lines = Lines(script);
    if (lines.size() < 2) return script;
    const std::string head = lines.front();
    lines.erase(lines.begin());
    auto failsWithout = [&](size_t from, size_t count) {
        std::vector<std::string> trial(lines.begin(), lines.begin() + long(from));
        trial.insert(trial.end(), lines.begin() + long(from + count), lines.end());
        trial.insert(trial.begin(), head);
        return FailsInChild(fails, Join(trial), seconds);
    };
    // Five lines give chunks of 2, then 1, then 0, which ends the loop. After a removal `from`
    // stays, as the next lines have moved into its place.
    for (size_t chunk = lines.size() / 2; chunk >= 1; chunk /= 2) {
        for (size_t from = 0; from + chunk <= lines.size();) {
            if (failsWithout(from, chunk))
                lines.erase(lines.begin() + long(from), lines.begin() + long(from + chunk));
            else
                from += chunk;
        }
    }
    lines.insert(lines.begin(), head);
    return Join(lines);
}

}  // namespace kvfuzz
