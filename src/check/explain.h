// The words of the check: what a verdict means for the control, why a key was skipped or
// changed and how to write it instead. Internal to the check.
#pragma once

#include <cstdarg>
#include <string>

#include "check/check.h"

// What printf would print, as a string.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextList(const char* format, va_list args);
// Appends to |out| what printf would print.
void AppendText(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Fills |row|'s verdict, why, means and fix from what the load did with the key: the length
// the profile read returned, the parse's outcome and notes, and row->entry. Uses the mapping table
// and the masks as the load left them (the axis and button conversions give the first report).
void ExplainReading(KeyRow* row, DWORD length, ParseOutcome outcome, const ParseNotes* notes,
                    int hasEquals);

// A key in a device section that is none of its keys: ignored, with a guess at the key meant.
void ExplainOtherKey(KeyRow* row);

// Why a section named |name| is never read, and what to write instead when that is clear.
std::string ExplainUnreadSection(const std::string& name);

// "1 byte", "signed 2 bytes", "0 bytes" for a size of -4..4.
std::string FormatSize(int size);

// For an axis entry in use: 1 and a text in |out| when the values its size can give cover only
// part of its range (or none of it); 0 when they span it.
int ExplainRangeNotSpanned(const MappingEntry* entry, std::string* out);

// For an axis entry in use: 1 and a text in |out| when its initial value lies outside its range.
int ExplainInitialOutside(const MappingEntry* entry, std::string* out);
