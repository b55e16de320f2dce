// What the checker's tests share: a configuration written to a temporary file and checked, with
// its result kept for the test to read.
#pragma once

#include <string>

#include "check/check.h"
#include "fake_files.h"
#include "fake_journal.h"

namespace checktest {

inline CheckResult Result;

// Writes |bytes| as a configuration file and checks it into Result; returns the exit code.
inline int Check(const std::string& bytes) {
    std::string path = fake::TempPath("check.ini");
    fake::WriteTextFile(path, bytes);
    return CheckConfiguration(path.c_str(), &Result);
}

}  // namespace checktest
