// find-atom: whether a name is in the global atom table, which a process must empty itself: the
// system keeps a global atom after the process that added it has ended.
#include <windows.h>

#include <cstdio>

#include "wintest.h"

// find-atom NAME: prints the atom and exits 0 when NAME is in the global atom table, 1 when not.
int RunFindAtom(int argc, char** argv) {
    if (argc != 1) return 2;
    ATOM atom = GlobalFindAtomA(argv[0]);
    if (atom == 0) {
        fprintf(stderr, "find-atom: no global atom %s\n", argv[0]);
        return 1;
    }
    printf("%u\n", (unsigned)atom);
    return 0;
}
