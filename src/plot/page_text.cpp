// The log's text on the page. The page is UTF-8; the log is in the code page of the program that
// wrote it: UTF-8 where its manifest is honoured (Windows 10 1903 on), Windows-1252 before. A log
// says nothing of which, and one file may hold both (a log kept across an update of Windows), or
// both in one line (a path in one code page quoting a file saved in the other). So the text is
// read a character at a time: a well-formed UTF-8 sequence is taken as the character it encodes,
// and any byte where none starts is a Windows-1252 character on its own. Windows-1252 text almost
// never holds a well-formed sequence (a capital letter with an accent followed by a symbol from
// 0x80 to 0xBF), so deciding per byte costs a reader nothing that deciding per line would save,
// and it keeps the UTF-8 half of a mixed line readable.
#include <cstdint>

#include "platform/utf8.h"
#include "plot/page_internal.h"

namespace {

// Windows-1252 from 0x80 to 0x9F; the rest of its upper half is Latin-1. 0x81, 0x8D, 0x8F, 0x90
// and 0x9D are no character in it: a byte no Windows-1252 text holds, so the page shows the
// replacement character there, as for damage, rather than a control character nobody sees.
const uint16_t kWindows1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,  // 88..8F
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,  // 98..9F
};

bool IsContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// The length of the well-formed UTF-8 sequence at |s| (|left| bytes on), 1 to 4, or 0 when none
// starts there: no overlong forms, no surrogates, nothing past U+10FFFF (the Unicode standard's
// table of well-formed sequences).
size_t SequenceLength(const unsigned char* s, size_t left) {
    unsigned char c = s[0];
    if (c < 0x80) return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (left < length || s[1] < low || s[1] > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (!IsContinuation(s[i])) return 0;
    }
    return length;
}

// One character of log text at |s|: its bytes' count, and its code point in |code|.
size_t ReadCharacter(const unsigned char* s, size_t left, uint32_t* code) {
    size_t length = SequenceLength(s, left);
    switch (length) {
    case 1: *code = s[0]; return 1;
    case 2: *code = (uint32_t)(s[0] & 0x1F) << 6 | (s[1] & 0x3F); return 2;
    case 3: *code = (uint32_t)(s[0] & 0x0F) << 12 | (uint32_t)(s[1] & 0x3F) << 6 | (s[2] & 0x3F); return 3;
    case 4:
        *code = (uint32_t)(s[0] & 0x07) << 18 | (uint32_t)(s[1] & 0x3F) << 12 | (uint32_t)(s[2] & 0x3F) << 6 |
                (s[3] & 0x3F);
        return 4;
    default:
        *code = s[0] >= 0xA0 ? s[0] : kWindows1252High[s[0] - 0x80];
        return 1;
    }
}


}  // namespace

size_t CountCharacters(const char* text, size_t length) {
    size_t n = 0;
    uint32_t code;
    for (size_t i = 0; i < length; ++n) i += ReadCharacter((const unsigned char*)text + i, length - i, &code);
    return n;
}

size_t CharactersPrefix(const char* text, size_t length, size_t characters) {
    size_t i = 0;
    uint32_t code;
    for (size_t n = 0; n < characters && i < length; ++n) {
        i += ReadCharacter((const unsigned char*)text + i, length - i, &code);
    }
    return i;
}

// Control characters (a damaged log may carry them), C1 ones included, become blanks: the page
// shows text, and a control character is none.
void AppendEscaped(std::string* out, const char* text, size_t length) {
    for (size_t i = 0; i < length;) {
        uint32_t c;
        i += ReadCharacter((const unsigned char*)text + i, length - i, &c);
        switch (c) {
        case '&': out->append("&amp;"); break;
        case '<': out->append("&lt;"); break;
        case '>': out->append("&gt;"); break;
        case '"': out->append("&quot;"); break;
        case '\n': out->append("&#10;"); break;
        default: AppendUtf8(out, c < 0x20 || (c >= 0x7F && c <= 0x9F) ? ' ' : c);
        }
    }
}
