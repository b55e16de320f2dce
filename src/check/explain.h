// The words of the check: what a verdict means for the control, why a key was skipped or
// changed and how to write it instead. Internal to the check.
#pragma once

#include <cstddef>

#include "check/check.h"

// snprintf that cuts a long text to fit, as every text of the check may be cut.
void FormatText(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Fills |row|'s verdict, why, means and fix from what the load did with the key: the length
// the profile read returned, the parse's outcome and notes, and row->entry. Uses the mapping table
// and the masks as the load left them (the axis and button conversions give the first report).
void ExplainReading(KeyRow* row, DWORD length, ParseOutcome outcome, const ParseNotes* notes,
                    int hasEquals);

// A key in a device section that is none of its keys: ignored, with a guess at the key meant.
void ExplainOtherKey(KeyRow* row);

// Why a section named |name| is never read, and what to write instead when that is clear.
void ExplainUnreadSection(const char* name, char* out, size_t size);

// "1 byte", "signed 2 bytes", "no byte" for a size of -4..4.
void FormatSize(int size, char* out, size_t size_of_out);

// For an axis entry in use: 1 and a text when the values its size can give cover only part of its
// range (or none of it); 0 when they span it.
int ExplainRangeNotSpanned(const MappingEntry* entry, char* out, size_t size);

// For an axis entry in use: 1 and a text when its initial value lies outside its range.
int ExplainInitialOutside(const MappingEntry* entry, char* out, size_t size);
