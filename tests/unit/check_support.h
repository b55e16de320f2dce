// What the checker's tests share: a configuration written to a temporary file and checked, with
// its result kept for the test to read.
#pragma once

#include <cstdio>
#include <cstdlib>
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

// What |printer| (PrintCheckText or PrintCheckJson) writes of Result for a file shown as |shown|.
inline std::string Printed(void (*printer)(const CheckResult*, const char*, FILE*), const char* shown = "check.ini") {
    char* printed = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&printed, &size);
    printer(&Result, shown, out);
    fclose(out);
    std::string text(printed, size);
    free(printed);
    return text;
}

}  // namespace checktest
