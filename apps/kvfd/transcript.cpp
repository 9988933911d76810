/*
 * Each line goes to both streams and is flushed at once; only the copy is closed here.
 */
#include "transcript.h"

void Transcript::Line(const std::string& text) {
    for (std::FILE* f : {out_, copy_}) {
        if (!f) continue;
        std::fputs(text.c_str(), f);
        std::fputc('\n', f);
        std::fflush(f);
    }
}

bool Transcript::CopyTo(const std::string& path) {
    copy_ = std::fopen(path.c_str(), "w");
    return copy_ != nullptr;
}

Transcript::~Transcript() {
    if (copy_) std::fclose(copy_);
}
