#pragma once
// A component class with one lazily found instance: the first live component
// of that class across the loaded scenes. It never creates one.
#include <mutex>

#include "engine/Component.h"
#include "engine/World.h"

namespace Kivo::Core {

template <class T>
class MonoSingleton : public Engine::Component {
 public:
  static T* Instance() {
    std::lock_guard<std::mutex> lock(LockObject());
    if (!instance) instance = Engine::Handle<T>(Engine::World::Get().FindFirst<T>());
    return instance.Get();
  }

 protected:
  void OnDestroy() override {
    StopAllRoutines();
    instance = nullptr;
  }

  static inline Engine::Handle<T> instance;

 private:
  static std::mutex& LockObject() {
    static std::mutex lockObject;
    return lockObject;
  }
};

}  // namespace Kivo::Core
