// platform/fault_counter.h: CFaultCounter, the counter behind every test hook that fails the nth
// call of a kind (OS calls, engine allocations, heap allocations).
#pragma once

#include <atomic>

namespace platform {

// Counts the calls of one kind and says which one must fail. Its constructor is constexpr, so a
// counter at namespace scope is ready before any code runs: the heap counter is asked from
// operator new, which runs before the static objects are made.
class CFaultCounter {
 public:
  constexpr CFaultCounter() noexcept = default;
  CFaultCounter(const CFaultCounter&) = delete;
  CFaultCounter& operator=(const CFaultCounter&) = delete;

  // Makes the nth call from now on fail (1 = the next one); 0 or less makes none fail.
  void Arm(long nth) noexcept { m_nFailAt = nth > 0 ? m_nCalls.load() + nth : 0; }

  // Counts one call; true when it is the armed one, which also disarms the counter.
  [[nodiscard]] bool ShouldFail() noexcept {
    const long n = ++m_nCalls;
    long nFailAt = n;
    return m_nFailAt.compare_exchange_strong(nFailAt, 0);
  }

  // The calls counted since the process started, failed ones included.
  long Count() const noexcept { return m_nCalls.load(); }

 private:
  std::atomic<long> m_nCalls{0};
  std::atomic<long> m_nFailAt{0};  // the number of the call that fails; 0 = none
};

}  // namespace platform
