// Writing a code point as UTF-8, for the tools that turn other encodings into it: the checker
// reading a UTF-16 configuration, the chart reading a Windows-1252 log.
#pragma once

#include <cstdint>
#include <string>

// Appends |code| (at most U+10FFFF; the caller has checked it is a character) to |out| in UTF-8.
inline void AppendUtf8(std::string* out, uint32_t code) {
    if (code < 0x80) {
        out->push_back((char)code);
    } else if (code < 0x800) {
        out->push_back((char)(0xC0 | code >> 6));
        out->push_back((char)(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out->push_back((char)(0xE0 | code >> 12));
        out->push_back((char)(0x80 | (code >> 6 & 0x3F)));
        out->push_back((char)(0x80 | (code & 0x3F)));
    } else {
        out->push_back((char)(0xF0 | code >> 18));
        out->push_back((char)(0x80 | (code >> 12 & 0x3F)));
        out->push_back((char)(0x80 | (code >> 6 & 0x3F)));
        out->push_back((char)(0x80 | (code & 0x3F)));
    }
}
