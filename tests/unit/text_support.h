// Counting in the texts tests read back: a log, a page, a child's report.
#pragma once

#include <string>

// How many times |what| stands in |text|, overlaps included ("aa" is twice in "aaa").
inline int Occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
