// A stand-in host entry for the picture services: answers 188, 136, 216,
// 112 and 116 and records every service call.
#pragma once
#include <vector>

#include "kv16/types.h"
#include "kv16/vbapi.h"

struct FakePicture {
    BYTE type = 0;
    WORD handle = 0;
    WORD paletteOrXExt = 0;
    WORD yExt = 0;
};

struct FakeHostCall {
    WORD service;
    std::vector<DWORD> args;
};

struct FakeHost {
    WORD version = 0x0300;
    FakePicture picture;  // answered for every picture handle
    std::vector<FakeHostCall> calls;

    bool Called(WORD service) const {
        for (const auto& c : calls)
            if (c.service == service) return true;
        return false;
    }
};

// Installs the fake at offset 0x20 of the task stack segment, its far
// address registered at `entryOffset` (0: the kernel chooses; one fixed
// offset per test program); the
// destructor puts back what was there.
class FakeHostInstall {
public:
    explicit FakeHostInstall(FakeHost& host, WORD entryOffset = 0);
    ~FakeHostInstall();
    FakeHostInstall(const FakeHostInstall&) = delete;
    FakeHostInstall& operator=(const FakeHostInstall&) = delete;

    FARPTR entry() const { return entry_; }

private:
    FARPTR entry_;
    FARPTR previous_;
};
