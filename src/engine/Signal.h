#pragma once
// Small event objects: Subscribe returns a token, Unsubscribe(token) removes it.
// A handler may unsubscribe itself (or others) while it runs.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Engine {

using SubscriptionToken = uint64_t;

template <class... Args>
class Signal {
 public:
  using Handler = std::function<void(Args...)>;

  SubscriptionToken Subscribe(Handler handler) {
    SubscriptionToken token = ++lastToken_;
    slots_.push_back({token, std::move(handler)});
    return token;
  }

  void Unsubscribe(SubscriptionToken token) {
    for (auto& slot : slots_)
      if (slot.token == token) slot.token = 0;
    if (depth_ == 0) Compact();
  }

  void UnsubscribeAll() {
    for (auto& slot : slots_) slot.token = 0;
    if (depth_ == 0) Compact();
  }

  void Invoke(Args... args) {
    ++depth_;
    // Index loop: handlers may subscribe more while we run; those wait for the next call.
    const size_t count = slots_.size();
    for (size_t i = 0; i < count; ++i) {
      if (slots_[i].token == 0) continue;
      Handler handler = slots_[i].handler;  // copy: the slot may go away inside
      handler(args...);
    }
    if (--depth_ == 0) Compact();
  }

  size_t Count() const {
    size_t n = 0;
    for (auto& slot : slots_) n += slot.token != 0;
    return n;
  }

 private:
  struct Slot {
    SubscriptionToken token;
    Handler handler;
  };
  void Compact() {
    std::erase_if(slots_, [](const Slot& s) { return s.token == 0; });
  }

  std::vector<Slot> slots_;
  SubscriptionToken lastToken_ = 0;
  int depth_ = 0;
};

}  // namespace Engine
