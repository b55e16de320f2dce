// The fakes' shared pieces: the call journal that tests assert on, the last-error slot and a
// private temporary folder for the files a test lays out.
#pragma once

#include <string>
#include <vector>

namespace fake {

// Appends one formatted entry, e.g. Record("RelinquishVJD(%u)", d).
void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Every entry recorded so far, oldest first.
const std::vector<std::string>& Calls();

// Entries that start with |prefix|, in order.
std::vector<std::string> CallsStartingWith(const std::string& prefix);

// How many entries start with |prefix|.
int CountCalls(const std::string& prefix);

void ClearCalls();

// A folder of this test process's own, made on first use and removed at exit; returns
// folder + "/" + name.
std::string TempPath(const std::string& name);

}  // namespace fake

#include "platform/win32.h"

namespace fake {

// CloseHandle is shared by every kind of fake handle (files, consoles, mappings). Each fake that
// hands out handles registers a hook; CloseHandle asks each in turn until one claims the handle.
typedef bool (*CloseHook)(HANDLE handle);
void AddCloseHook(CloseHook hook);

}  // namespace fake

// Every fake consults the fault table; tests reach it through this header as well.
#include "fake_faults.h"
