// The small character rules every part of the program and its tools share. All of them are ASCII
// only and independent of the C library's locale: a configuration reads the same on every
// machine whatever language its user runs Windows in.
#pragma once

#include <cstddef>

// 'A'..'Z' to 'a'..'z'; every other byte, UTF-8 ones included, as it is.
inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }
// 'a'..'z' to 'A'..'Z'; every other byte as it is.
inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

// Whether the first |length| bytes of |a| and |b| are the same but for ASCII case.
inline bool AsciiSameFolded(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// The value of hexadecimal digit |c| in either case, or -1 when it is none.
inline int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The white space the C library's number readers skip: space, tab, and the four line controls.
inline bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
// |text| from its first character that is not a blank on.
inline const char* SkipBlanks(const char* text) {
    while (IsBlank(*text)) ++text;
    return text;
}
// |text| from its first character that is not the space character on: a control key's fields
// allow spaces before them, and only spaces.
inline const char* SkipSpaces(const char* text) {
    while (*text == ' ') ++text;
    return text;
}
