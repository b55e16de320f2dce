// Fuzzes the parsing of one control key's value: the first byte picks the control, the rest is
// the text as a profile read could return it (cut at the first NUL). Whatever the text, the
// outcome must be one the contract names and the entry must match it: a skip leaves the entry
// all zero, an acceptance leaves a size in -4..4 (F4 or F8 for a floating source), two different
// range ends and an empty buffer.
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <cstring>

#include "config/config.h"
#include "config/settings.h"

namespace {

char ValueText[kValueTextSize];

bool IsAllZero(const MappingEntry& entry) {
    MappingEntry zero;
    memset(&zero, 0, sizeof zero);
    return memcmp(&entry, &zero, sizeof entry) == 0;
}

// The controls before Btns2 read a size from the second field, so a bare offset cannot do.
bool NeedsSize(int control) {
    return control <= kControlBtns1;
}

void CheckOutcome(ParseOutcome outcome, int control, const MappingEntry& entry) {
    bool hasComma = strchr(ValueText, ',') != nullptr;
    switch (outcome) {
    case kKeyAccepted:
        if (entry.floating) {
            // F4 or F8 on an axis or a hat, the integer fields left 0, ends apart unless no
            // double between them can be (from 2^53 on, and infinities).
            if (entry.size != 4 && entry.size != 8) abort();
            if (control >= kControlBtns1 && control <= kControlBtns4) abort();
            if (entry.initialValue != 0 || entry.firstRangeEnd != 0 || entry.secondRangeEnd != 0) abort();
            if (entry.realFirstEnd == entry.realSecondEnd && std::fabs(entry.realFirstEnd) < 9007199254740992.0) abort();
            if (std::isnan(entry.realInitial) || std::isnan(entry.realFirstEnd) || std::isnan(entry.realSecondEnd)) abort();
        } else {
            if (entry.size < -4 || entry.size > 4) abort();
            if (entry.firstRangeEnd == entry.secondRangeEnd) abort();
        }
        for (uint8_t b : entry.valueBuffer) {
            if (b != 0) abort();
        }
        if (entry.size == 0 && (hasComma || NeedsSize(control))) abort();
        break;
    case kSkippedOffsetZero:
        if (!IsAllZero(entry)) abort();
        break;
    case kSkippedNoComma:
        if (!IsAllZero(entry) || hasComma || !NeedsSize(control)) abort();
        break;
    case kSkippedSizeZero:
        if (!IsAllZero(entry) || !hasComma) abort();
        break;
    case kSkippedFloatButtons:
        if (!IsAllZero(entry) || control < kControlBtns1 || control > kControlBtns4) abort();
        break;
    default:
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    int control = data[0] % kControlCount;
    ++data;
    --size;
    // A profile read gives at most kValueTextSize - 1 characters; longer text is cut the same way.
    size_t length = size < sizeof ValueText - 1 ? size : sizeof ValueText - 1;
    memcpy(ValueText, data, length);
    ValueText[length] = '\0';

    MappingEntry entry;
    memset(&entry, 0, sizeof entry);
    CheckOutcome(ParseControlValue(ValueText, control, &entry), control, entry);
    return 0;
}
