// A configuration file beside a program of the fake file system: the fixture of every test that
// loads a file, so each names only what it writes into it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "config/config.h"
#include "config/paths.h"
#include "fake_files.h"
#include "fake_journal.h"

class ConfigFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        base_ = fake::TempPath("Quillmere");
        fake::SetModulePath(base_ + ".exe");
        DeriveBaseName(nullptr);
    }
    void Write(const std::string& text) { fake::WriteTextFile(base_ + ".ini", text); }
    std::string base_;
};
