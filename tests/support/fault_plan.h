#pragma once
// The plan of a fault injection in place and its counts, shared by every thread that may write
// while it is there. The plan is read as a copy under a lock, so an injection put in place before
// the threads start can be planned again while they run (the function table itself is only
// swapped while none runs). One per kind of PLAN.
#include <atomic>
#include <mutex>

template <typename PLAN>
class FAULT_PLAN {
 public:
  // A new plan, its counts started again.
  static void Set(const PLAN &plan) {
    std::lock_guard<std::mutex> lock(Lock);
    Store = plan;
    Writes = 0;
    Failures = 0;
    Failed = false;
  }
  static PLAN Get() {
    std::lock_guard<std::mutex> lock(Lock);
    return Store;
  }

  static inline std::atomic<int> Writes{0};    // writes seen (the failed ones too)
  static inline std::atomic<int> Failures{0};  // faults answered
  static inline std::atomic<bool> Failed{false};

 private:
  static inline std::mutex Lock;
  static inline PLAN Store;
};
