#pragma once
// The small COM layer: the calling thread's apartment, entered once per thread, and an owning
// interface pointer that releases what it holds.
#include <objbase.h>

#include <utility>

namespace vk {

// Enters a single-threaded apartment on the calling thread the first time it is asked for there
// (a thread that is already in one, such as the thread that initialised OLE, keeps it). The
// apartment lasts as long as the thread. False when the thread cannot use COM.
bool EnsureComApartment();

template <class I>
class ComPtr {
public:
  ComPtr() = default;
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }

  I* operator->() const { return p_; }
  I* Get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For the out parameter of a creating call; whatever was held is released first.
  I** Put() {
    Reset();
    return &p_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }
  void Reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }

private:
  I* p_ = nullptr;
};

}  // namespace vk
