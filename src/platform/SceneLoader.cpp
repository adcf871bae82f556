/*
 * Builds scenes from JSON in two passes. The first creates objects recursively: BuildObject makes
 * one, applies its prefab, then its own keys, and ApplyObject attaches components and descends
 * into children. References to other objects are only noted by the field readers, and
 * ResolveReferences binds them in the second pass, when every object exists. A BuildContext
 * carries the readers, parsed prefabs and first error through both passes. Checking is strict: an
 * unknown key, type or field ends the build with a message naming file and place.
 */
#include "platform/SceneLoader.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>

#include "platform/Assets.h"
#include "platform/Registry.h"

namespace Engine {
namespace {
using nlohmann::json;

// A key outside this list fails the build, so a misspelt one is reported instead of ignored.
// BuildObject acts on "prefab"; ApplyObject handles the others.
const std::vector<std::string> kObjectKeys = {"name",  "tag",        "active",   "prefab", "position",
                                              "rotation", "scale", "components", "children"};

struct BuildContext {
  std::string file;
  Scene& scene;
  std::string error;
  struct Reader {
    std::string file;  // the scene or prefab file the fields came from
    std::unique_ptr<FieldReader> fields;
  };
  // Readers are kept after their component is read because their deferred references are bound
  // only once the whole tree is built.
  std::vector<Reader> readers;
  // Each prefab is parsed once per build. Map nodes do not move, so a pointer from LoadPrefab
  // stays valid while nested prefabs are added.
  std::map<std::string, json> prefabs;
  int prefabDepth = 0;

  // Keeps the first message, which lies closest to the cause, and returns false so that callers
  // can return the call itself.
  bool Fail(const std::string& path, const std::string& message) {
    if (error.empty()) error = fmt::format("{}: {}: {}", file, path, message);
    return false;
  }
};

bool LoadPrefab(BuildContext& ctx, const std::string& name, const std::string& path, const json*& out) {
  auto it = ctx.prefabs.find(name);
  if (it == ctx.prefabs.end()) {
    std::string text;
    const std::string file = fmt::format("prefabs/{}.json", name);
    if (!Assets::ReadText(file, text)) return ctx.Fail(path + ".prefab", fmt::format("prefab file '{}' not found", file));
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next test
    // catches.
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("object") || !parsed["object"].is_object())
      return ctx.Fail(path + ".prefab", fmt::format("prefab file '{}' is not valid (needs {{\"object\": {{...}}}})", file));
    it = ctx.prefabs.emplace(name, std::move(parsed)).first;
  }
  out = &it->second["object"];
  return true;
}

// Needs exactly three numbers; integers are accepted too. On failure out may be partly written, so
// callers use it only after true.
bool ReadVec3(const json& j, glm::vec3& out) {
  if (!j.is_array() || j.size() != 3) return false;
  for (int i = 0; i < 3; ++i) {
    if (!j[i].is_number()) return false;
    out[i] = j[i].get<float>();
  }
  return true;
}

GameObject* BuildObject(BuildContext& ctx, const json& j, const std::string& path, Transform* parent);

// Runs twice on an object with a prefab: first with the prefab's keys, then with its own. An
// absent key leaves the current value alone, so the second run overrides only what it names.
// Components and children are added to those already there, not replaced.
bool ApplyObject(BuildContext& ctx, const json& j, const std::string& path, GameObject& go) {
  if (!j.is_object()) return ctx.Fail(path, "expected an object");
  for (auto it = j.begin(); it != j.end(); ++it)
    if (std::find(kObjectKeys.begin(), kObjectKeys.end(), it.key()) == kObjectKeys.end())
      return ctx.Fail(path, fmt::format("unknown key '{}'", it.key()));

  if (auto it = j.find("name"); it != j.end()) {
    if (!it->is_string()) return ctx.Fail(path + ".name", "expected a string");
    go.SetName(it->get<std::string>());
  }
  if (auto it = j.find("tag"); it != j.end()) {
    if (!it->is_string()) return ctx.Fail(path + ".tag", "expected a string");
    go.SetTag(it->get<std::string>());
  }
  if (auto it = j.find("active"); it != j.end()) {
    if (!it->is_boolean()) return ctx.Fail(path + ".active", "expected true or false");
    go.SetActive(it->get<bool>());
  }
  Transform& t = go.GetTransform();
  glm::vec3 v;
  if (auto it = j.find("position"); it != j.end()) {
    if (!ReadVec3(*it, v)) return ctx.Fail(path + ".position", "expected [x, y, z]");
    t.SetLocalPosition(v);
  }
  if (auto it = j.find("rotation"); it != j.end()) {
    if (!ReadVec3(*it, v)) return ctx.Fail(path + ".rotation", "expected [x, y, z] in degrees");
    t.SetLocalEulerAngles(v);
  }
  if (auto it = j.find("scale"); it != j.end()) {
    if (!ReadVec3(*it, v)) return ctx.Fail(path + ".scale", "expected [x, y, z]");
    t.SetLocalScale(v);
  }
  if (auto it = j.find("components"); it != j.end()) {
    if (!it->is_array()) return ctx.Fail(path + ".components", "expected a list");
    const ComponentRegistry& registry = World::Get().Registry();
    for (size_t i = 0; i < it->size(); ++i) {
      const json& cj = (*it)[i];
      // Paths grow with the recursion, as in "objects[0].children[2].components[1]", and lead the
      // reader of a message to the exact entry.
      const std::string cpath = fmt::format("{}.components[{}]", path, i);
      if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
        return ctx.Fail(cpath, "expected {\"type\": \"ComponentName\", ...}");
      const std::string typeName = cj["type"].get<std::string>();
      const ComponentType* type = registry.Find(typeName);
      if (!type) return ctx.Fail(cpath + ".type", fmt::format("unknown component type '{}'", typeName));
      // The component is attached before its fields are read, so it already belongs to its object
      // in ReadFields.
      Component& component = go.Attach(type->create());
      auto reader = std::make_unique<FieldReader>(cj, cpath, go);
      component.ReadFields(*reader);
      // The reader's message is taken to begin with cpath and one separator. Both are cut because
      // Fail puts the path in front again: for "objects[0].components[1]", 24 characters long, the
      // text from index 25 is kept.
      if (!reader->Ok()) return ctx.Fail(cpath, reader->Error().substr(cpath.size() + 1));
      // Can only be asked after ReadFields, when it is known which keys the component took.
      const auto unread = reader->UnreadKeys();
      if (!unread.empty())
        return ctx.Fail(cpath, fmt::format("unknown field '{}' for {}", unread.front(), typeName));
      // The file name is stored with the reader because ctx.file changes again when a prefab ends,
      // and errors found later must still name the right file.
      ctx.readers.push_back({ctx.file, std::move(reader)});
    }
  }
  if (auto it = j.find("children"); it != j.end()) {
    if (!it->is_array()) return ctx.Fail(path + ".children", "expected a list");
    for (size_t i = 0; i < it->size(); ++i)
      if (!BuildObject(ctx, (*it)[i], fmt::format("{}.children[{}]", path, i), &t)) return false;
  }
  return true;
}

// A null parent makes a root of the scene. Null is returned on failure, with the reason in
// ctx.error. The name "GameObject" stays unless the prefab or the object gives another.
GameObject* BuildObject(BuildContext& ctx, const json& j, const std::string& path, Transform* parent) {
  if (!j.is_object()) {
    ctx.Fail(path, "expected an object");
    return nullptr;
  }
  GameObject* go = nullptr;
  if (parent) {
    go = &GameObject::Create("GameObject", parent);
  } else {
    go = &ctx.scene.AddRoot(std::make_unique<GameObject>("GameObject"));
  }
  if (auto it = j.find("prefab"); it != j.end()) {
    if (!it->is_string()) {
      ctx.Fail(path + ".prefab", "expected a prefab name");
      return nullptr;
    }
    // Eight levels are allowed and the ninth fails, which stops a prefab that contains itself. The
    // count goes down again after a prefab is applied, so prefabs side by side do not add up.
    if (++ctx.prefabDepth > 8) {
      ctx.Fail(path + ".prefab", "prefabs nest too deeply (a prefab that uses itself?)");
      return nullptr;
    }
    const json* prefab = nullptr;
    const std::string name = it->get<std::string>();
    if (!LoadPrefab(ctx, name, path, prefab)) return nullptr;
    const std::string saved = ctx.file;
    // While the prefab is applied, errors name its file and paths restart at "object"; the
    // caller's file name is put back afterwards.
    ctx.file = fmt::format("prefabs/{}.json", name);
    const bool ok = ApplyObject(ctx, *prefab, "object", *go);
    ctx.file = saved;
    --ctx.prefabDepth;
    if (!ok) return nullptr;
  }
  // Applied after the prefab so that the object's own values win.
  if (!ApplyObject(ctx, j, path, *go)) return nullptr;
  return go;
}

// "Board/Cells/A" looks up the root "Board", then "Cells/A" below it. A path without a slash names
// a root.
GameObject* FindByPath(Scene& scene, const std::string& path) {
  const size_t slash = path.find('/');
  GameObject* root = scene.FindRoot(path.substr(0, slash));
  if (!root || slash == std::string::npos) return root;
  return root->FindChild(std::string_view(path).substr(slash + 1));
}

// Needs the complete tree: a reference may point to an object that comes later in the file, or to
// one inside a prefab.
bool ResolveReferences(BuildContext& ctx) {
  for (auto& [file, reader] : ctx.readers) {
    ctx.file = file;  // a fault in a prefab's fields names the prefab file
    for (auto& ref : reader->DeferredRefs()) {
      GameObject* target = FindByPath(ctx.scene, ref.objectPath);
      if (!target) return ctx.Fail(ref.fieldPath, fmt::format("no object at path '{}'", ref.objectPath));
      if (!ref.bind(target))
        return ctx.Fail(ref.fieldPath, fmt::format("the object at '{}' lacks the expected component", ref.objectPath));
    }
    // Checked this late because a required child may come from the prefab or from the object's own
    // list.
    for (auto& child : reader->RequiredChildren()) {
      if (!reader->Target().FindChild(child))
        return ctx.Fail(reader->Path(), fmt::format("object '{}' is missing its required child '{}'",
                                                    reader->Target().Name(), child));
    }
  }
  return true;
}
}  // namespace

// Reads method, argument and component type at once but leaves each target to the second pass. An
// absent key leaves out untouched.
void FieldReader::Connections(const char* key, std::vector<Connection>& out) {
  const auto* j = Take(key);
  if (!j) return;
  if (!j->is_array()) return Fail(key, "expected a list of {\"target\", \"component\", \"method\"[, \"arg\"]}");
  out.clear();
  out.reserve(j->size());
  for (size_t i = 0; i < j->size(); ++i) {
    const auto& e = (*j)[i];
    const std::string where = fmt::format("{}[{}]", key, i);
    if (!e.is_object() || !e.contains("target") || !e["target"].is_string() || !e.contains("component") ||
        !e["component"].is_string() || !e.contains("method") || !e["method"].is_string())
      return Fail(where, "expected {\"target\": path, \"component\": type, \"method\": name}");
    const ComponentType* type = World::Get().Registry().Find(e["component"].get<std::string>());
    if (!type) return Fail(where, fmt::format("unknown component type '{}'", e["component"].get<std::string>()));
    auto method = type->methods.find(e["method"].get<std::string>());
    if (method == type->methods.end())
      return Fail(where, fmt::format("{} has no method '{}' that scenes can call", type->name,
                                     e["method"].get<std::string>()));
    Connection& c = out.emplace_back();
    c.method = method->second;
    if (e.contains("arg")) {
      if (!e["arg"].is_number_integer()) return Fail(where, "arg must be an integer");
      c.hasArg = true;
      c.arg = e["arg"].get<int>();
    }
    const std::string typeName = type->name;
    // The callback holds a reference to out and writes by index, so the vector must live on, with
    // its entries in place, until ResolveReferences has run. The first component of the named type
    // on the target object is taken; if there is none, false makes the build fail.
    Defer(where.c_str(), e["target"].get<std::string>(), [&out, i, typeName](GameObject* go) {
      const ComponentType* t = World::Get().Registry().Find(typeName);
      for (auto& comp : go->Components()) {
        if (t->isInstance(*comp)) {
          out[i].target = Handle<Component>(comp.get());
          return true;
        }
      }
      return false;
    });
  }
}

// A loaded scene is filled by way of a staging scene, which goes through the steps below in a
// nested call. For a scene not yet loaded, objects are added directly, and a failure partway
// leaves those already built in it.
bool BuildSceneFromJson(const std::string& fileLabel, const std::string& text, Scene& scene, std::string& error) {
  if (scene.IsLoaded()) {
    // Components must read their fields before they are created, and a broken
    // file must leave a running scene as it was: build aside, then move in.
    Scene staging(scene.Name(), scene.Id());
    if (!BuildSceneFromJson(fileLabel, text, staging, error)) return false;
    World::Get().AdoptRoots(staging, scene);
    return true;
  }
  json parsed = json::parse(text, nullptr, false);
  if (parsed.is_discarded()) {
    error = fmt::format("{}: not valid JSON", fileLabel);
    return false;
  }
  BuildContext ctx{fileLabel, scene, {}, {}, {}, 0};
  if (!parsed.is_object() || !parsed.contains("objects") || !parsed["objects"].is_array()) {
    ctx.Fail("(root)", "expected {\"objects\": [...]}");
    error = ctx.error;
    return false;
  }
  // The top level is as strict as the objects: any key besides "objects" is refused.
  for (auto it = parsed.begin(); it != parsed.end(); ++it) {
    if (it.key() != "objects") {
      ctx.Fail("(root)", fmt::format("unknown key '{}'", it.key()));
      error = ctx.error;
      return false;
    }
  }
  const json& objects = parsed["objects"];
  for (size_t i = 0; i < objects.size(); ++i) {
    if (!BuildObject(ctx, objects[i], fmt::format("objects[{}]", i), nullptr)) {
      error = ctx.error;
      return false;
    }
  }
  if (!ResolveReferences(ctx)) {
    error = ctx.error;
    return false;
  }
  return true;
}

// The name "main" reads "scenes/main.json", and that file name also labels the errors.
bool BuildSceneFromAsset(const std::string& sceneName, Scene& scene, std::string& error) {
  const std::string file = fmt::format("scenes/{}.json", sceneName);
  std::string text;
  if (!Assets::ReadText(file, text)) {
    error = fmt::format("{}: file not found or unreadable", file);
    return false;
  }
  return BuildSceneFromJson(file, text, scene, error);
}

SceneBuilder AssetSceneBuilder() {
  return [](const std::string& name, Scene& scene, std::string& error) {
    return BuildSceneFromAsset(name, scene, error);
  };
}

}  // namespace Engine
