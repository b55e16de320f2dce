// What the shell's tests share: the program run whole, WinMain and all, from its folder in the
// fake file system, on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "config_fixture.h"
#include "fake_clock.h"
#include "fake_files.h"
#include "shell/shell.h"
#include "text_support.h"

namespace shelltest {

// Two devices, an axis on one and a button group on the other: every step of a run, from the
// acquisition to the feed, shows in the journal.
inline const char kTwoDevices[] = "[Joystick1]\nX=3000,-2,0,-16384,16383\n[Joystick3]\nBtns1=3010,4\n";

// Runs the program as Windows starts it and returns its exit code once WinMain returns.
inline int RunWinMain() { return WinMain((HINSTANCE)(uintptr_t)0x400000, nullptr, (LPSTR) "", 1); }

// The program in this test's folder; start_ is the virtual clock at the start, from which a test
// times what it posts.
class ProgramTest : public ProgramFolderTest {
  protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        start_ = fake::Now();
    }
    int Run() { return RunWinMain(); }
    std::string Log() { return fake::ReadTextFile(base_ + ".log"); }

    uint32_t start_ = 0;
};

}  // namespace shelltest
