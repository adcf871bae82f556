#pragma once
// Timed continuations as C++20 coroutines:
//   Routine Blink(float delay) { for (;;) { co_await WaitForSeconds{delay}; ... } }
//   StartRoutine("Blink", Blink(0.5f));
// A wait begun at clock c ends in the first later frame whose clock is >= c + s.
#include <coroutine>
#include <exception>
#include <utility>

namespace Engine {

struct WaitForSeconds {
  double seconds = 0.0;
};

class Routine {
 public:
  struct promise_type {
    double waitSeconds = 0.0;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }
    std::suspend_always await_transform(WaitForSeconds wait) noexcept {
      waitSeconds = wait.seconds;
      return {};
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle handle) : handle_(handle) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  Handle Release() { return std::exchange(handle_, {}); }

 private:
  Handle handle_;
};

}  // namespace Engine
