// Message boxes: recorded in the journal and dismissed at once, optionally after running what
// the box's modal loop would run while it is up.
#pragma once

namespace fake {

// Called inside every MessageBoxA before it returns IDOK, as the box's modal loop would run
// pending timer ticks while the box is up. Null: the box is dismissed at once.
void SetMessageBoxHook(void (*hook)(void));

// Whether FlashWindowEx has the taskbar button flashing now, and whether it did while the last
// box was shown.
bool TaskbarFlashing();
bool FlashedWhileLastBoxWasUp();

}  // namespace fake
