#pragma once
// Finding objects and components of a loaded scene by path, for fixtures that
// build scenes: At("Root/Child/...") and On<Component>(...) fail the test when
// nothing is there.
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/GameObject.h"
#include "engine/Scene.h"

namespace SceneTesting {

struct SceneLookup {
  static Engine::GameObject& At(const Engine::Scene& scene, const std::string& path) {
    const size_t slash = path.find('/');
    Engine::GameObject* root = scene.FindRoot(path.substr(0, slash));
    Engine::GameObject* found =
        root && slash != std::string::npos ? root->FindChild(std::string_view(path).substr(slash + 1)) : root;
    if (!found) throw std::runtime_error("no object at " + path);
    return *found;
  }
  template <class T>
  static T& On(const Engine::Scene& scene, const std::string& path) {
    T* c = At(scene, path).GetComponent<T>();
    if (!c) throw std::runtime_error("no such component on " + path);
    return *c;
  }
};

}  // namespace SceneTesting
