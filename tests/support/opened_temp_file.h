// A temporary file with the given bytes, opened through the platform for
// reading while the object lives, then closed and removed.
#pragma once
#include <cstdio>
#include <string>

#include "kv16/kernel.h"
#include "test_temp_path.h"

class OpenedTempFile {
public:
    OpenedTempFile(const std::string& name, const std::string& bytes) : path_(WriteTestTempFile(name, bytes)) {
        file_ = _lopen(path_.c_str(), OF_READ | OF_SHARE_DENY_NONE);
    }
    ~OpenedTempFile() {
        if (file_ != HFILE_ERROR) _lclose(file_);
        std::remove(path_.c_str());
    }
    OpenedTempFile(const OpenedTempFile&) = delete;
    OpenedTempFile& operator=(const OpenedTempFile&) = delete;

    HFILE Handle() const { return file_; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    HFILE file_ = HFILE_ERROR;
};
