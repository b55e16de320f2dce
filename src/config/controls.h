// The sixteen controls a device section's keys may feed: eight axes, four groups of 32 buttons and
// four hats. Every table of them (the key names, the log's labels, the driver's usages and names,
// the report's fields, the checker's words) is made from the one list below, so a control is
// named in one place. Free of the platform and of every other header: the log's inline line forms
// include it, and so does the chart's reader, which links nothing of the program but config.
#pragma once

// The one list of the controls, in control-index order (the order of a device section's keys,
// of a report's change lines, of the checker's rows):
//   X(index, key, label, usage, driverName, field, words)
// index: the control's index (ControlIndex below);
// key: its key in a device section of the INI;
// label: its label in the log's change lines (a button group's is not its key);
// usage, driverName: for an axis, the HID usage the driver's GetVJDAxisExist takes and what the
//   driver's tools call the axis where that is not its key; 0 and "" for the others;
// field: its field of the driver's DeviceReport (feeder/driver.h), where R lies after U and V;
// words: what the checker calls it in a sentence.
#define DEVICE_CONTROLS(X)                                                        \
    X(kControlX, "X", "X", 0x30, "", axisX, "X axis")                             \
    X(kControlY, "Y", "Y", 0x31, "", axisY, "Y axis")                             \
    X(kControlZ, "Z", "Z", 0x32, "", axisZ, "Z axis")                             \
    X(kControlR, "R", "R", 0x35, "Z rotation", axisR, "R axis")                   \
    X(kControlU, "U", "U", 0x33, "X rotation", axisU, "U axis")                   \
    X(kControlV, "V", "V", 0x34, "Y rotation", axisV, "V axis")                   \
    X(kControlS, "S", "S", 0x36, "slider", axisS, "S axis")                       \
    X(kControlT, "T", "T", 0x37, "dial", axisT, "T axis")                         \
    X(kControlBtns1, "Btns1", "Btns  0-31", 0, "", buttons0, "buttons 0-31")      \
    X(kControlBtns2, "Btns2", "Btns 32-63", 0, "", buttons1, "buttons 32-63")     \
    X(kControlBtns3, "Btns3", "Btns 64-95", 0, "", buttons2, "buttons 64-95")     \
    X(kControlBtns4, "Btns4", "Btns 96-127", 0, "", buttons3, "buttons 96-127")   \
    X(kControlPov1, "POV1", "POV1", 0, "", pov[0], "hat 1")                       \
    X(kControlPov2, "POV2", "POV2", 0, "", pov[1], "hat 2")                       \
    X(kControlPov3, "POV3", "POV3", 0, "", pov[2], "hat 3")                       \
    X(kControlPov4, "POV4", "POV4", 0, "", pov[3], "hat 4")

// Control indices: kControlX .. kControlT, kControlBtns1 .. kControlBtns4, kControlPov1 .. kControlPov4.
enum ControlIndex {
#define CONTROL_INDEX(index, ...) index,
    DEVICE_CONTROLS(CONTROL_INDEX)
#undef CONTROL_INDEX
};

#define CONTROL_COUNT_ONE(...) +1
inline constexpr int kControlCount = 0 DEVICE_CONTROLS(CONTROL_COUNT_ONE);  // control index 0 to 15
#undef CONTROL_COUNT_ONE
static_assert(kControlCount == 16 && kControlBtns1 == 8 && kControlPov1 == 12,
              "eight axes, then four button groups, then four hats");

// The sixteen key names of a device section, in control-index order.
#define CONTROL_KEY(index, key, ...) key,
inline constexpr const char* const ControlKeyNames[kControlCount] = {DEVICE_CONTROLS(CONTROL_KEY)};
#undef CONTROL_KEY
