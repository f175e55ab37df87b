// driver/module_state.h: process-wide state of the driver module and the capability answers.
#pragma once

#include <cstdint>

namespace zv {

// The answer of SQLGetCapability for a capability number: 1 for capability 1; 2 for 2 to 12,
// 14 and 15; for 13, 1 until an initialisation has failed and 2 from then on; 3 for any other.
std::int32_t AnswerCapability(std::int32_t nCapability) noexcept;

// Sets the initialisation-failed marker; only loading the module again clears it.
void MarkInitialisationFailed() noexcept;
bool HasInitialisationFailed() noexcept;

}  // namespace zv
