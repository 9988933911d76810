// Sparse test files for the viewer: blocks of 64 KiB of lines with holes
// between them, so that no file system block holds NULs of data beside a
// hole and the lines of NULs alone are the holes exactly.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace sparse_blocks {

constexpr off_t kBlock = 65536;

// `lines` and one line of 'p' after them, to a whole block.
inline std::string Padded(const std::string& lines) {
    return lines + std::string(size_t(kBlock) - lines.size() - 1, 'p') + "\n";
}

// The padding line of a block made by Padded, without its '\n'.
inline std::string PaddingOf(const std::string& block) {
    const size_t from = block.rfind('\n', block.size() - 2) + 1;
    return block.substr(from, block.size() - 1 - from);
}

// Writes blocks[k] at k * (kBlock + hole) into the file at `path`.
inline void PutBlocks(const std::string& path, const std::vector<std::string>& blocks, off_t hole) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    for (size_t k = 0; k < blocks.size(); ++k)
        EXPECT_EQ(pwrite(fd, blocks[k].data(), blocks[k].size(), off_t(k) * (kBlock + hole)), kBlock);
    close(fd);
}

}  // namespace sparse_blocks
