// Named mutexes as CreateMutexA documents them: a name is limited to MAX_PATH characters, may
// carry a "Global\" or "Local\" prefix and no backslash after it, and is compared by case. A
// second create of an existing name opens it (ERROR_ALREADY_EXISTS); a name held by a process
// whose object the caller may not open fails with ERROR_ACCESS_DENIED. The name goes when its
// last handle is closed.
#pragma once

#include <string>

namespace fake {

// Makes |name| exist as if another process held it, openable (ERROR_ALREADY_EXISTS) or, with
// |denied|, not by this one (ERROR_ACCESS_DENIED: a copy started at another integrity level).
void HoldMutexElsewhere(const std::string& name, bool denied = false);

// The names that exist now, held here or elsewhere.
bool MutexExists(const std::string& name);

}  // namespace fake
