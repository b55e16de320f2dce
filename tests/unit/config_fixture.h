// The program file in the fake file system with its configuration file beside it: where every
// test that loads the file or runs the program starts, so each names only what it writes there.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "config/config.h"
#include "config/paths.h"
#include "fake_files.h"
#include "fake_journal.h"

// Puts the program at FOLDER/Quillmere.exe, where GetModuleFileNameA says it runs, with |ini| as
// the configuration file beside it (none when null). FOLDER is this test's temporary folder, or
// the folder |below| made in it, for a test that runs several programs. Returns the base name
// (the path without ".exe") from which the program names its .ini and .log.
inline std::string PlaceProgram(const char* ini = nullptr, const std::string& below = "") {
    std::string base = fake::TempPath("Quillmere");
    if (!below.empty()) {
        mkdir(fake::TempPath(below).c_str(), 0755);
        base = fake::TempPath(below + "/Quillmere");
    }
    fake::SetModulePath(base + ".exe");
    if (ini != nullptr) fake::WriteTextFile(base + ".ini", ini);
    return base;
}

// The program placed in this test's folder, with no configuration file until the test writes one.
class ProgramFolderTest : public ::testing::Test {
  protected:
    void SetUp() override { base_ = PlaceProgram(); }
    void Write(const std::string& text) { fake::WriteTextFile(base_ + ".ini", text); }
    std::string base_;
};

// The same, with the base name taken as the program takes it at start-up.
class ConfigFileTest : public ProgramFolderTest {
  protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        DeriveBaseName(nullptr);
    }
};
