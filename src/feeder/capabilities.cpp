// A device's capabilities against its configuration. The driver is asked once per check, never on
// every pass; the comparison reads the mapping table as the conversions do (convert.cpp), so what
// it calls fed is what the reports carry.
#include "feeder/capabilities.h"

#include <cstdio>
#include <cstring>

#include "log/log_line.h"

namespace {

// The HID usage GetVJDAxisExist takes for each axis, by control (0 past the axes).
#define CONTROL_USAGE(index, key, label, usage, ...) usage,
const uint32_t kAxisUsages[kControlCount] = {DEVICE_CONTROLS(CONTROL_USAGE)};
#undef CONTROL_USAGE

// A count the driver gave, held to what a report carries; -1 when it would not tell.
int32_t HeldCount(int32_t count, int32_t most) {
    if (count < 0) return -1;
    return count > most ? most : count;
}

bool EntryInUse(const MappingEntry* entry) {
    // An accepted key never leaves an all-zero entry: its range ends at least differ.
    static const MappingEntry kUnused = {};
    return memcmp(entry, &kUnused, offsetof(MappingEntry, valueBuffer)) != 0;
}

// The bytes of a button group's value buffer that reach the report once values are read: as many
// as the size reads (convert.cpp masks to them), none when nothing is read (a bare offset, or an
// offset that wrapped to 0, leaves the buffer as the load cleared it).
uint8_t GroupBytes(const MappingEntry* entry) {
    if (entry->sourceOffset == 0) return 0;
    int n = BytesReadBy(entry->size);
    return (uint8_t)(n > 4 ? 4 : n);
}

}  // namespace

void ReadDeviceCapabilities(const DriverTable* driver, int device, JoystickCapabilities* capabilities) {
    JoystickCapabilities found = {};
    uint32_t id = (uint32_t)device;
    if (driver->GetVJDAxisExist != nullptr) {
        found.known |= kKnowAxes;
        for (int c = kControlX; c <= kControlT; ++c) {
            if (driver->GetVJDAxisExist(id, kAxisUsages[c])) found.axes = (uint8_t)(found.axes | (1u << c));
        }
    }
    // The three counts share one signature.
    struct Count {
        GetVJDButtonNumberFunction* ask;
        int32_t most;
        int part;
        int32_t* into;
    } const counts[] = {
        {driver->GetVJDButtonNumber, kMostButtons, kKnowButtons, &found.buttons},
        {driver->GetVJDContPovNumber, kMostHats, kKnowContinuousHats, &found.continuousHats},
        {driver->GetVJDDiscPovNumber, kMostHats, kKnowFourWayHats, &found.fourWayHats},
    };
    for (const Count& count : counts) {
        if (count.ask == nullptr) continue;
        int32_t held = HeldCount(count.ask(id), count.most);
        if (held < 0) continue;
        *count.into = held;
        found.known |= count.part;
    }
    *capabilities = found;
}

void ReadDeviceDemand(int device, DeviceDemand* demand) {
    DeviceDemand wanted = {};
    const MappingEntry* entries = MappingTable[device];
    for (int c = kControlX; c <= kControlT; ++c) {
        if (EntryInUse(&entries[c])) wanted.axes = (uint8_t)(wanted.axes | (1u << c));
    }
    for (int g = 0; g < 4; ++g) wanted.groupBytes[g] = GroupBytes(&entries[kControlBtns1 + g]);
    for (int k = 0; k < 4; ++k) {
        if (EntryInUse(&entries[kControlPov1 + k])) wanted.hats = (uint8_t)(wanted.hats | (1u << k));
    }
    wanted.fourWay = (uint8_t)((PovSwitchMask >> (device - 1)) & 1u);
    *demand = wanted;
}

int CompareDeviceCapabilities(int device, const JoystickCapabilities* capabilities,
                              CapabilityMismatch out[kControlCount]) {
    DeviceDemand demand;
    ReadDeviceDemand(device, &demand);
    int found = 0;
    if (capabilities->known & kKnowAxes) {
        for (int c = kControlX; c <= kControlT; ++c) {
            if (((demand.axes & ~capabilities->axes) >> c) & 1u) out[found++] = CapabilityMismatch{c, 0, 0, 0, 0};
        }
    }
    if (capabilities->known & kKnowButtons) {
        for (int g = 0; g < 4; ++g) {
            if (demand.groupBytes[g] == 0) continue;
            int32_t firstFed = 32 * g + 1;
            int32_t lastFed = 32 * g + 8 * demand.groupBytes[g];
            if (lastFed <= capabilities->buttons) continue;
            int32_t firstLacking = capabilities->buttons + 1 > firstFed ? capabilities->buttons + 1 : firstFed;
            out[found++] = CapabilityMismatch{kControlBtns1 + g, firstFed, lastFed, firstLacking, 0};
        }
    }
    int kindPart = demand.fourWay ? kKnowFourWayHats : kKnowContinuousHats;
    if (capabilities->known & kindPart) {
        int32_t hats = demand.fourWay ? capabilities->fourWayHats : capabilities->continuousHats;
        for (int k = 0; k < 4; ++k) {
            if (((demand.hats >> k) & 1u) && k + 1 > hats) {
                out[found++] = CapabilityMismatch{kControlPov1 + k, 0, 0, 0, demand.fourWay};
            }
        }
    }
    return found;
}

int FormatCapabilityMismatch(char* out, size_t size, int device, const JoystickCapabilities* capabilities,
                             const CapabilityMismatch* mismatch) {
    int control = mismatch->control;
    const char* key = ControlKeyNames[control];
    if (control <= kControlT) {
        char axes[8 * 2];  // "X Y Z R U V S T" and its NUL
        size_t length = 0;
        axes[0] = '\0';
        for (int c = kControlX; c <= kControlT; ++c) {
            if (!((capabilities->axes >> c) & 1u)) continue;
            if (length > 0) axes[length++] = ' ';
            axes[length++] = ControlKeyNames[c][0];
            axes[length] = '\0';
        }
        return FormatMissingAxisText(out, size, device, control, key, axes);
    }
    if (control <= kControlBtns4) {
        return FormatMissingButtonsText(out, size, device, key, mismatch->firstFed, mismatch->lastFed,
                                        mismatch->firstLacking, capabilities->buttons);
    }
    int fourWay = mismatch->fourWay;
    int32_t hats = fourWay ? capabilities->fourWayHats : capabilities->continuousHats;
    int otherPart = fourWay ? kKnowContinuousHats : kKnowFourWayHats;
    int32_t otherHats = fourWay ? capabilities->continuousHats : capabilities->fourWayHats;
    // The other kind is said only where the device has some: then the hat mode may be the cause.
    if (!(capabilities->known & otherPart) || otherHats == 0) otherHats = -1;
    return FormatMissingHatText(out, size, device, key, control - kControlPov1 + 1, fourWay, hats, otherHats);
}

const char* ReadProgramName(int32_t pid, char* path, uint32_t size, DWORD* error) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, (DWORD)pid);
    if (process == NULL) {
        *error = GetLastError();
        return nullptr;
    }
    DWORD length = size;
    BOOL read = QueryFullProcessImageNameA(process, 0, path, &length);
    *error = read ? 0 : GetLastError();
    CloseHandle(process);
    if (!read) return nullptr;
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/') name = p + 1;
    }
    return name;
}
