// tests/nodiscard/dropped/status.h: a fixture for check_nodiscard.py: a status to be answered.
#pragma once

[[nodiscard]] bool Flush(int nHandle);
