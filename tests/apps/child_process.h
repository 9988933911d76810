// Running the installed programs from tests: a command's output and status,
// and background processes that are always ended.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

struct CommandResult {
    int status = -1;  // exit status, -1 when it did not exit normally
    std::string out;  // standard output (and standard error when asked)
};

inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs `command` through the shell, bounded by `timeout` seconds.
inline CommandResult RunCommand(const std::string& command, int timeoutSeconds = 60) {
    CommandResult r;
    const std::string bounded = "timeout -k 2 " + std::to_string(timeoutSeconds) + " sh -c " + ShellQuote(command);
    FILE* pipe = popen(bounded.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

inline bool OnPath(const std::string& program) {
    return RunCommand("command -v " + program + " >/dev/null 2>&1", 5).status == 0;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A process in the background, killed when the object goes.
class Background {
public:
    // `env` entries NAME=VALUE are set in the child; NAME= alone unsets NAME.
    Background(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
               const std::string& outputFile = "/dev/null") {
        pid_ = fork();
        if (pid_ != 0) return;
        for (const std::string& e : env) {
            const size_t eq = e.find('=');
            if (eq + 1 == e.size()) unsetenv(e.substr(0, eq).c_str());
            else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        if (FILE* out = std::fopen(outputFile.c_str(), "w")) {
            dup2(fileno(out), 1);
            dup2(fileno(out), 2);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    ~Background() { Kill(); }

    bool Started() const { return pid_ > 0; }
    // True with the exit status once the process has ended within the time.
    bool Wait(std::chrono::milliseconds timeout, int* status) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (pid_ > 0) {
            int raw = 0;
            if (waitpid(pid_, &raw, WNOHANG) == pid_) {
                pid_ = 0;
                *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
                return true;
            }
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    pid_t Pid() const { return pid_; }
    // Asks the process to end (an X server then removes its lock and socket),
    // and kills it when it has not ended within a second.
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status;
        if (!Wait(std::chrono::milliseconds(1000), &status)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = 0;
    }

private:
    pid_t pid_ = -1;
};

// A fresh folder under the test temp directory.
inline std::filesystem::path FreshFolder(const std::string& name) {
    const std::filesystem::path dir =
        std::filesystem::path(testing::TempDir()) / (name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
