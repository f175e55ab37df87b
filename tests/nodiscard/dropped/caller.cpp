// tests/nodiscard/dropped/caller.cpp: a fixture for check_nodiscard.py: the status cast away.
#include "status.h"

void Close(int nHandle) { (void)Flush(nHandle); }
