// find_word FILE WORD: prints the first line of FILE that holds WORD, as
// "LINE: TEXT", through the program's API alone. Exit status 1 when WORD is
// not found, 2 on an error.
#include <cstdio>
#include <fstream>
#include <string>

#include "kvhost/host.h"

namespace {

int Fail(const std::string& what, const kvhost::PropError& error = {}) {
    std::fprintf(stderr, "find_word: %s", what.c_str());
    if (!error.Ok()) std::fprintf(stderr, ": %s (%d)", error.text.c_str(), error.number);
    std::fprintf(stderr, "\n");
    return 2;
}

int32_t Number(kvhost::Control& control, const char* property) {
    kvhost::Value value;
    control.Get(property, &value);
    return value.number;
}

// Line `number` (counted from 1) of the file, without its line ending.
std::string LineOfFile(const std::string& path, int32_t number) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    for (int32_t i = 0; i < number && std::getline(in, line); ++i) {
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Prints the line of the first occurrence of `word`; the exit status.
int FindWord(kvhost::Host& host, const std::string& file, const std::string& word) {
    kvhost::Form* form = host.CreateForm(640, 400, "find_word");
    kvhost::PropError error;
    kvhost::Control* display = form->CreateControl("Display1", 0, 0, 640, 400, {}, &error);
    if (!display || !error.Ok()) return Fail("cannot create the control", error);

    if (error = display->Set("FileName", file); !error.Ok()) return Fail("cannot open " + file, error);
    // Setting FindString searches forward from SelStart (0 after loading).
    if (error = display->Set("FindString", word); !error.Ok()) return Fail("cannot search", error);
    if (Number(*display, "SelLength") == 0) return 1;

    // LineNumber is the line a search starts from; a search from the match
    // itself finds it again and names its line.
    display->Set("FindString", word);
    const int32_t line = Number(*display, "LineNumber");
    std::printf("%d: %s\n", line, LineOfFile(file, line).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Fail("usage: find_word FILE WORD");
    kvhost::Host& host = kvhost::Host::Instance();
    std::string why;
    if (!host.Start(kvhost::HostConfig{}, &why)) return Fail("cannot start the host: " + why);
    const int status = FindWord(host, argv[1], argv[2]);
    host.Stop();  // forms and controls go before the program ends
    return status;
}
