/*
 * Writes each line to the main stream and, once CopyTo has succeeded, to a second file, flushing
 * per line unless lines are held.
 */
#include "transcript.h"

void Transcript::Line(const std::string& text) {
    for (std::FILE* f : {out_, copy_}) {
        if (!f) continue;
        std::fputs(text.c_str(), f);
        std::fputc('\n', f);
        if (!held_) std::fflush(f);
    }
}

void Transcript::HoldLines() {
    held_ = true;
    // C allows setvbuf only before other operations on a stream, hence the call before any line.
    // Lines beyond the 64 KB buffer go out before Flush.
    for (std::FILE* f : {out_, copy_})
        if (f) std::setvbuf(f, nullptr, _IOFBF, 1 << 16);  // a terminal's stream would let out each line
}

void Transcript::Flush() {
    for (std::FILE* f : {out_, copy_})
        if (f) std::fflush(f);
}

bool Transcript::CopyTo(const std::string& path) {
    // Mode "w" empties a file that already exists.
    copy_ = std::fopen(path.c_str(), "w");
    return copy_ != nullptr;
}

Transcript::~Transcript() {
    // Closing writes out lines still held for the copy; out_ stays open for its owner.
    if (copy_) std::fclose(copy_);
}

std::string EventLine(const std::string& event) { return "event " + event; }

std::string ErrorLine(const kvhost::PropError& error) {
    return "error " + std::to_string(error.number) + ": " + error.text;
}

std::string PropertyLine(const std::string& name, kvhost::PropType type, const kvhost::Value& value) {
    return name + " = " + kvhost::FormatValue(type, value);
}

std::string ClipboardLine(const std::string& text) { return "clipboard = " + kvhost::QuoteText(text); }
