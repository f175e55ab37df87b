// tests/windows/misaligned_driver.cpp: Win32 only. A driver module for tests that forwards every
// export to the real driver on a stack a chosen number of bytes off a 16-byte boundary, as an
// engine that keeps only 4-byte alignment calls it.
#include <cstddef>
#include <cstdint>

#include "platform/win32/win32.h"

namespace {

const char* const kNames[] = {
#define ZV_FORWARD(nIndex, name, nBytes) #name,
#include "misaligned_forwards.inc"
#undef ZV_FORWARD
};
constexpr std::size_t kCount = sizeof kNames / sizeof kNames[0];

HMODULE g_hDriver = nullptr;

}  // namespace

// Read by the forwarding code: the real exports in the order of the list, and how many bytes
// below a 16-byte boundary the stack lies at each call.
extern "C" {
void* zv_apForward[kCount];
std::uint32_t zv_nMisalign = 0;
}

// Copies the caller's arguments (eax: the export's index, edx: its argument bytes) onto a stack
// that is 16-byte aligned less zv_nMisalign, calls the real export, which pops them (stdcall),
// and returns to the caller dropping its arguments as stdcall does.
extern "C" __attribute__((naked)) void zv_ForwardMisaligned() {
  asm(R"(
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    pushl %edx
    pushl _zv_apForward(,%eax,4)
    movl %esp, %ecx
    subl %edx, %ecx
    andl $-16, %ecx
    subl _zv_nMisalign, %ecx
    movl %ecx, %esp
    leal 8(%ebp), %esi
    movl %esp, %edi
    movl %edx, %ecx
    shrl $2, %ecx
    cld
    rep movsl
    call *-16(%ebp)
    movl -12(%ebp), %edx
    leal -8(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebp
    popl %ecx
    addl %edx, %esp
    jmp *%ecx
  )");
}

// One entry point per export, under the name the .def file exports it by.
#define ZV_FORWARD(nIndex, name, nBytes)                                                    \
  extern "C" __attribute__((naked)) void ZvForward_##name() {                               \
    asm("movl $" #nIndex ", %eax\n\tmovl $" #nBytes ", %edx\n\tjmp _zv_ForwardMisaligned"); \
  }
#include "misaligned_forwards.inc"
#undef ZV_FORWARD

// Loads the driver at `pszDriverPath` (kept loaded for the process) and forwards to it from now
// on, `nMisalign` bytes (0 to 15) below a 16-byte boundary. 0 on success, -1 when the driver or
// one of its exports cannot be found.
extern "C" __attribute__((stdcall)) std::int32_t ZvMisalignedAttach(const char* pszDriverPath,
                                                                    std::uint32_t nMisalign) {
  if (g_hDriver == nullptr) g_hDriver = ::LoadLibraryA(pszDriverPath);
  if (g_hDriver == nullptr) return -1;
  for (std::size_t i = 0; i < kCount; ++i) {
    zv_apForward[i] = reinterpret_cast<void*>(::GetProcAddress(g_hDriver, kNames[i]));
    if (zv_apForward[i] == nullptr) return -1;
  }
  zv_nMisalign = nMisalign % 16;
  return 0;
}
