// What the benchmarks through the host share: generated text files, kept in
// a folder between runs, and the host started once in run mode.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kvhost/host.h"

namespace benchfixture {

// KVFD_BENCH_DIR, else a folder of this user under the temp folder.
inline std::filesystem::path FileFolder() {
    if (const char* dir = std::getenv("KVFD_BENCH_DIR"); dir && *dir) return dir;
    return std::filesystem::temp_directory_path() / ("kvfd_bench_" + std::to_string(::getuid()));
}

// One block of lines of exactly lineLength bytes (CR LF included), letters
// shifting from line to line so that no two neighbours are alike.
inline std::string LineBlock(size_t lineLength, size_t lines) {
    std::string block;
    block.reserve(lineLength * lines);
    for (size_t line = 0; line < lines; ++line) {
        for (size_t k = 0; k + 2 < lineLength; ++k)
            block += (k % 8 == 7) ? ' ' : char('a' + (line * 7 + k) % 26);
        block += "\r\n";
    }
    return block;
}

// The file of `totalBytes` bytes in lines of `lineLength`, written once and
// reused while its size is right. Empty when it cannot be written.
inline std::string TextFile(const std::string& name, uint64_t totalBytes, size_t lineLength) {
    const std::filesystem::path path = FileFolder() / name;
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) == totalBytes && !ec) return path.string();
    std::filesystem::create_directories(path.parent_path(), ec);
    const std::string block = LineBlock(lineLength, std::max<size_t>(1, (size_t(1) << 20) / lineLength));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (uint64_t left = totalBytes; left > 0 && out;) {
        const size_t part = size_t(std::min<uint64_t>(left, block.size()));
        out.write(block.data(), std::streamsize(part));
        left -= part;
    }
    out.close();
    return out ? path.string() : std::string();
}

// The host in run mode with the module beside libkvhost.so; empty, or the
// reason it could not start.
inline std::string StartHost() {
    kvhost::Host& host = kvhost::Host::Instance();
    if (host.Running()) return {};
    kvhost::HostConfig config;
    config.designMode = false;
    std::string error;
    if (!host.Start(config, &error)) return error.empty() ? "the host did not start" : error;
    return {};
}

inline int32_t NumberOf(kvhost::Control& control, const char* property) {
    kvhost::Value value;
    return control.Get(property, &value).Ok() ? value.number : -1;
}

}  // namespace benchfixture
