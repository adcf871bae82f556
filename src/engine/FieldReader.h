#pragma once
// How a component reads its fields from a scene file: each reader validates
// the type and reports the JSON path of a fault, and a key the component does
// not read is an error too.
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/EventLink.h"
#include "engine/Object.h"

namespace Engine {

class GameObject;
class Material;
class AudioClip;

class FieldReader {
 public:
  FieldReader(const nlohmann::json& fields, std::string path, GameObject& object);
  // The path comes from `path` the first time it is needed (a message, a
  // reference): most components of a scene never need it.
  FieldReader(const nlohmann::json& fields, std::function<std::string()> path, GameObject& object);

  // Each reads an optional field; an absent key keeps the current value.
  void Int(const char* key, int& out);
  void Float(const char* key, float& out);
  void Bool(const char* key, bool& out);
  void String(const char* key, std::string& out);
  void Vec2(const char* key, glm::vec2& out);
  void Vec3(const char* key, glm::vec3& out);
  void Color(const char* key, glm::vec4& out);  // [r,g,b] or [r,g,b,a], or "#rrggbb[aa]"
  void IntList(const char* key, std::vector<int>& out);
  void FloatList(const char* key, std::vector<float>& out);
  void StringList(const char* key, std::vector<std::string>& out);
  // One of the given names; stores its index.
  void Enum(const char* key, int& out, const std::vector<std::string>& names);
  // A scene object by path from the scene's roots ("UI/Setting/Help").
  void Object(const char* key, Handle<GameObject>& out);
  // A component of type T on the object at a path.
  template <class T>
  void ComponentOn(const char* key, Handle<T>& out) {
    std::string path;
    if (!TakePath(key, path)) return;
    Defer(key, path, [&out](GameObject* go) {
      T* c = FindComponentOn<T>(go);
      out = Handle<T>(c);
      return c != nullptr;
    });
  }
  // The component methods that an event calls (engine/EventLink.h).
  void EventLinks(const char* key, std::vector<EventLink>& out);
  void MaterialRef(const char* key, Handle<Material>& out);
  void Clip(const char* key, Handle<AudioClip>& out);
  // Raw JSON for fields with a shape of their own (validated by the caller via Fail).
  const nlohmann::json* Raw(const char* key);
  // The object must have this direct child (checked after the scene is built).
  void RequireChild(const std::string& childPath);

  void Fail(const std::string& key, const std::string& message);
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  const std::string& Path() const;
  GameObject& Target() const { return object_; }

  // Reference fix-ups, run once every object of the scene exists.
  struct Deferred {
    std::string fieldPath;
    std::string objectPath;
    std::function<bool(GameObject*)> bind;  // false: the path has no such component
  };
  std::vector<Deferred>& DeferredRefs() { return deferred_; }
  std::vector<std::string>& RequiredChildren() { return requiredChildren_; }
  std::vector<std::string> UnreadKeys() const;

 private:
  template <class T>
  static T* FindComponentOn(GameObject* go);
  const nlohmann::json* Take(const char* key);
  bool TakePath(const char* key, std::string& path);
  void Defer(const char* key, const std::string& objectPath, std::function<bool(GameObject*)> bind);
  // The object's fields, listed once: components read several keys each, and a
  // scan of a short array beats walking the object's tree for every one.
  struct Field {
    std::string_view name;
    const nlohmann::json* value = nullptr;
    bool read = false;
  };
  static constexpr size_t kInlineFields = 8;
  Field& FieldAt(size_t index) {
    return index < kInlineFields ? inlineFields_[index] : moreFields_[index - kInlineFields];
  }
  const Field& FieldAt(size_t index) const {
    return index < kInlineFields ? inlineFields_[index] : moreFields_[index - kInlineFields];
  }

  const nlohmann::json& fields_;
  mutable std::string path_;
  mutable std::function<std::string()> pathSource_;  // set until path_ is formatted
  GameObject& object_;
  std::array<Field, kInlineFields> inlineFields_;
  std::vector<Field> moreFields_;  // past the first kInlineFields
  size_t fieldCount_ = 0;
  std::string error_;
  std::vector<Deferred> deferred_;
  std::vector<std::string> requiredChildren_;
};

}  // namespace Engine

#include "engine/GameObject.h"

template <class T>
T* Engine::FieldReader::FindComponentOn(GameObject* go) {
  return go ? go->GetComponent<T>() : nullptr;
}
