/*
 * Turns scene files in JSON into trees of game objects, with their transforms, components, prefabs
 * and event links. BuildSceneFromParsed checks the top level, BuildObject and ApplyObject descend
 * through the objects, and ResolveReferences runs last, because a field may name an object that is
 * built later. One BuildContext travels through the descent with the first error, the prefabs
 * loaded so far and the checks still pending; functions return false or null as soon as it holds
 * an error. A scene can be parsed in advance one file per call, into a static cache that the next
 * build from assets consumes.
 */
#include "engine/SceneLoader.h"

#include <fmt/format.h>
#include <cerrno>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/Assets.h"
#include "engine/FieldReader.h"
#include "engine/Logger.h"
#include "engine/Registry.h"

namespace Engine {
namespace {
using nlohmann::json;

// Where the loader is inside a file: a chain of steps on the stack as it
// descends ("objects[3]" > "children[0]" > "components[1]"), turned into text
// only when a message or a kept reader needs it.
struct JsonPath {
  static constexpr size_t kNoIndex = static_cast<size_t>(-1);
  // Points into the caller's stack frame, so a path may be used during the descent but not stored;
  // PendingChecks keeps text instead.
  const JsonPath* parent = nullptr;
  const char* key = "";
  size_t index = kNoIndex;

  // Writes the outermost step first by recursing to the parent, which gives for example
  // "objects[3].children[0].components[1]".
  void AppendTo(std::string& out) const {
    if (parent) {
      parent->AppendTo(out);
      out += '.';
    }
    out += key;
    if (index != kNoIndex) fmt::format_to(std::back_inserter(out), "[{}]", index);
  }
  std::string Format(std::string_view suffix = {}) const {
    std::string out;
    AppendTo(out);
    out += suffix;
    return out;
  }
};

struct Prefab {
  std::string file;                    // "prefabs/<name>.json", the label its faults carry
  std::shared_ptr<const json> parsed;  // shared with the children its objects build when first shown
  // Points at the "object" member inside *parsed, so it is valid as long as that JSON is held.
  const json* object = nullptr;
};

// What a component left to check once every object of the scene exists.
struct PendingChecks {
  // A view of the caller's label or of a Prefab's file name in BuildContext::prefabs; both outlast
  // the build.
  std::string_view file;  // the scene or prefab file the fields came from
  std::string path;       // the component's, for messages
  GameObject* target = nullptr;
  std::vector<FieldReader::Deferred> deferred;
  std::vector<std::string> requiredChildren;
};

// State of one build. `file` and `prefab` change while a prefab is applied and are put back
// afterwards.
struct BuildContext {
  BuildContext(const std::string& fileLabel, Scene& scene) : file(fileLabel), scene(scene) {}

  std::string_view file;  // the file being read; points at the caller's label or a prefab's
  Scene& scene;
  const ComponentRegistry* registry = nullptr;  // the world's, looked up at the first component
  std::string error;
  std::vector<PendingChecks> pending;
  // A std::map does not move its entries when others are added, which the pointers and views to
  // prefabs held during the build depend on.
  std::map<std::string, Prefab, std::less<>> prefabs;
  int prefabDepth = 0;
  const Prefab* prefab = nullptr;  // the one being applied
  // Lists of children marked to be built when shown, with whether their first
  // build (which checks them) left nothing to resolve against the scene.
  std::map<const json*, bool> laterChildren;

  // Keeps the first error, the one nearest the cause. It returns false so that callers can fail
  // and return in one statement.
  bool Fail(std::string_view path, std::string_view message) {
    if (error.empty()) error = fmt::format("{}: {}: {}", file, path, message);
    return false;
  }
  bool Fail(const JsonPath& path, std::string_view suffix, std::string_view message) {
    // Tested before the path is formatted, so no text is built that would be dropped.
    if (!error.empty()) return false;
    return Fail(path.Format(suffix), message);
  }
};

// An object's keys, found in one pass over it.
struct ObjectFields {
  // These point into the parsed JSON, and null means that the key is absent.
  const json* name = nullptr;
  const json* tag = nullptr;
  const json* active = nullptr;
  const json* prefab = nullptr;
  const json* position = nullptr;
  const json* rotation = nullptr;
  const json* scale = nullptr;
  const json* components = nullptr;
  const json* children = nullptr;
  const json* childrenWhenShown = nullptr;
  const std::string* unknownKey = nullptr;  // the first key that is none of these
};

// The member a key fills; null for a key objects do not have.
using FieldSlot = const json* ObjectFields::*;
// Switching on the length first leaves at most three comparisons per key. A new key must go under
// the case for its exact length, or it will be reported as unknown.
FieldSlot SlotFor(std::string_view key) {
  switch (key.size()) {
    case 3:
      if (key == "tag") return &ObjectFields::tag;
      break;
    case 4:
      if (key == "name") return &ObjectFields::name;
      break;
    case 5:
      if (key == "scale") return &ObjectFields::scale;
      break;
    case 6:
      if (key == "active") return &ObjectFields::active;
      if (key == "prefab") return &ObjectFields::prefab;
      break;
    case 8:
      if (key == "position") return &ObjectFields::position;
      if (key == "rotation") return &ObjectFields::rotation;
      if (key == "children") return &ObjectFields::children;
      break;
    case 10:
      if (key == "components") return &ObjectFields::components;
      break;
    case 17:
      if (key == "childrenWhenShown") return &ObjectFields::childrenWhenShown;
      break;
    default: break;
  }
  return nullptr;
}

// `j` must be an object.
ObjectFields GatherFields(const json& j) {
  ObjectFields fields;
  for (const auto& [key, value] : j.get_ref<const json::object_t&>()) {
    if (const FieldSlot slot = SlotFor(key)) fields.*slot = &value;
    else if (!fields.unknownKey) fields.unknownKey = &key;
  }
  return fields;
}

// Files parsed by ParseSceneAheadStep, by asset path, until a build takes them.
struct ParsedAhead {
  std::string scene;
  std::vector<std::string> files;  // the scene's, then the prefabs found in those parsed
  // Files before this index have been tried; those from it on are still waiting.
  size_t next = 0;
  std::map<std::string, json, std::less<>> parsed;
};
// There is one cache for the process, so it holds the files of a single scene at a time.
ParsedAhead& Ahead() {
  static ParsedAhead ahead;
  return ahead;
}

std::string PrefabFile(std::string_view name) { return fmt::format("prefabs/{}.json", name); }

// The prefabs an object and its children name, added to `files` once each.
void ListPrefabs(const json& object, std::vector<std::string>& files) {
  // Malformed parts are passed over without a message here; the build checks the same JSON and
  // reports them with their path.
  if (!object.is_object()) return;
  if (auto prefab = object.find("prefab"); prefab != object.end() && prefab->is_string()) {
    std::string file = PrefabFile(prefab->get_ref<const std::string&>());
    // The check for duplicates also ends the search when prefabs name each other in a circle.
    if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(std::move(file));
  }
  if (auto children = object.find("children"); children != object.end() && children->is_array())
    for (const json& child : *children) ListPrefabs(child, files);
}

// The file as parsed ahead, taken out of the cache; false when it was not.
bool TakeParsedAhead(const std::string& file, json& out) {
  auto& parsed = Ahead().parsed;
  auto it = parsed.find(file);
  if (it == parsed.end()) return false;
  // Moved out, not copied, so a second request for the same file returns false; LoadPrefab
  // therefore keeps its result in the context.
  out = std::move(it->second);
  parsed.erase(it);
  return true;
}

// Reads each prefab once per build, by name, from the files parsed ahead or else from the assets.
// On success `out` points at the entry in ctx.prefabs; on failure the error names the object that
// asked for the prefab.
bool LoadPrefab(BuildContext& ctx, const std::string& name, const JsonPath& path, const Prefab*& out) {
  auto it = ctx.prefabs.find(name);
  if (it == ctx.prefabs.end()) {
    std::string text;
    std::string file = PrefabFile(name);
    json parsed;
    if (!TakeParsedAhead(file, parsed)) {
      if (!Assets::Read(file, text)) return ctx.Fail(path, ".prefab", fmt::format("prefab file '{}' not found", file));
      // With exceptions turned off, a syntax error yields a discarded value, which is tested
      // below.
      parsed = json::parse(text, nullptr, false);
    }
    const json* object = nullptr;
    if (!parsed.is_discarded() && parsed.is_object())
      if (auto found = parsed.find("object"); found != parsed.end() && found->is_object()) object = &*found;
    if (!object)
      return ctx.Fail(path, ".prefab",
                      fmt::format("prefab file '{}' is not valid (needs {{\"object\": {{...}}}})", file));
    auto shared = std::make_shared<const json>(std::move(parsed));
    // Looked up again because the pointer found above belongs to `parsed`, which has just been
    // moved from.
    const json* kept = &*shared->find("object");
    it = ctx.prefabs.emplace(name, Prefab{std::move(file), std::move(shared), kept}).first;
  }
  out = &it->second;
  return true;
}

// A JSON number as get<float>() converts it, without its general machinery.
float AsFloat(const json& j) {
  // The caller must have checked is_number(): for another type the last line would dereference
  // null.
  if (const auto* d = j.get_ptr<const json::number_float_t*>()) return static_cast<float>(*d);
  if (const auto* i = j.get_ptr<const json::number_integer_t*>()) return static_cast<float>(*i);
  return static_cast<float>(*j.get_ptr<const json::number_unsigned_t*>());
}

bool ReadVec3(const json& j, glm::vec3& out) {
  const auto* items = j.get_ptr<const json::array_t*>();
  // Exactly three numbers are required. On false `out` may be partly written, so callers give up
  // without using it.
  if (!items || items->size() != 3) return false;
  for (int i = 0; i < 3; ++i) {
    const json& item = (*items)[i];
    if (!item.is_number()) return false;
    out[i] = AsFloat(item);
  }
  return true;
}

// Declared early because objects, their children and prefab lists build one another recursively.
GameObject* BuildObject(BuildContext& ctx, const json& j, const JsonPath& path, Transform* parent);

// A prefab's list of children, built under each object that shows it.
class PrefabChildren final : public LaterChildren {
 public:
  PrefabChildren(std::string file, std::shared_ptr<const json> parsed, const json* children)
      : file_(std::move(file)), parsed_(std::move(parsed)), children_(children) {}

  void BuildInto(GameObject& parent) const override {
    // The first object built from this list checked it whole, so no fault
    // is left to find here.
    BuildContext ctx(file_, *parent.GetScene());
    // ctx.pending is not resolved here: ApplyObject postpones a list only if its first build left
    // nothing pending.
    for (size_t i = 0; i < children_->size(); ++i)
      if (!BuildObject(ctx, (*children_)[i], JsonPath{nullptr, "children", i}, &parent.GetTransform())) break;
    if (!ctx.error.empty()) LogError("cannot build an object's parts: " + ctx.error);
  }

 private:
  std::string file_;
  // Shared ownership keeps the JSON alive after the BuildContext that loaded it is gone, as the
  // list may be shown much later.
  std::shared_ptr<const json> parsed_;  // holds *children_
  const json* children_;
};

// Creates, attaches and fills the components in file order and stops at the first error.
// References to other objects are collected for ResolveReferences, since their targets may not
// exist yet.
bool AddComponents(BuildContext& ctx, const json& list, const JsonPath& path, GameObject& go) {
  for (size_t i = 0; i < list.size(); ++i) {
    const json& cj = list[i];
    const JsonPath cpath{&path, "components", i};
    const auto typeField = cj.find("type");  // end() for anything but an object
    if (typeField == cj.end() || !typeField->is_string())
      return ctx.Fail(cpath, {}, "expected {\"type\": \"ComponentName\", ...}");
    const std::string& typeName = typeField->get_ref<const std::string&>();
    // Fetched at the first component, so building objects without components does not touch the
    // world.
    if (!ctx.registry) ctx.registry = &World::Get().Registry();
    const ComponentType* type = ctx.registry->Find(typeName);
    if (!type) return ctx.Fail(cpath, ".type", fmt::format("unknown component type '{}'", typeName));
    Component& component = go.Attach(type->create());
    // The path is passed as a function, so its text is made only if the reader asks for it. The
    // lambda refers to cpath and must not outlive this round of the loop.
    FieldReader reader(
        cj, [&cpath] { return cpath.Format(); }, go);
    component.ReadFields(reader);
    // The reader's message begins with its path and a separator; both are cut off because Fail
    // puts the path in front again.
    if (!reader.Ok()) return ctx.Fail(reader.Path(), std::string_view(reader.Error()).substr(reader.Path().size() + 1));
    // A key that the component did not read is most likely misspelt, so it stops the build instead
    // of being ignored.
    const auto unread = reader.UnreadKeys();
    if (!unread.empty()) return ctx.Fail(cpath, {}, fmt::format("unknown field '{}' for {}", unread.front(), typeName));
    // Most components are done here; keep only what still needs the whole scene.
    if (reader.DeferredRefs().empty() && reader.RequiredChildren().empty()) continue;
    ctx.pending.push_back(
        {ctx.file, reader.Path(), &go, std::move(reader.DeferredRefs()), std::move(reader.RequiredChildren())});
  }
  return true;
}

// Applies one set of keys to an object that already exists. An object with a prefab passes here
// twice, first with the prefab's keys and then with its own: name, tag, active and transform
// values are overwritten, while components and children are added to those of the prefab.
bool ApplyObject(BuildContext& ctx, const ObjectFields& f, const JsonPath& path, GameObject& go) {
  if (f.unknownKey) return ctx.Fail(path, {}, fmt::format("unknown key '{}'", *f.unknownKey));
  if (f.name) {
    if (!f.name->is_string()) return ctx.Fail(path, ".name", "expected a string");
    go.SetName(f.name->get<std::string>());
  }
  if (f.tag) {
    if (!f.tag->is_string()) return ctx.Fail(path, ".tag", "expected a string");
    go.SetTag(f.tag->get<std::string>());
  }
  if (f.active) {
    if (!f.active->is_boolean()) return ctx.Fail(path, ".active", "expected true or false");
    go.SetActive(f.active->get<bool>());
  }
  Transform& t = go.GetTransform();
  glm::vec3 v;
  if (f.position) {
    if (!ReadVec3(*f.position, v)) return ctx.Fail(path, ".position", "expected [x, y, z]");
    t.SetLocalPosition(v);
  }
  if (f.rotation) {
    if (!ReadVec3(*f.rotation, v)) return ctx.Fail(path, ".rotation", "expected [x, y, z] in degrees");
    t.SetLocalEulerAngles(v);
  }
  if (f.scale) {
    if (!ReadVec3(*f.scale, v)) return ctx.Fail(path, ".scale", "expected [x, y, z]");
    t.SetLocalScale(v);
  }
  if (f.components) {
    if (!f.components->is_array()) return ctx.Fail(path, ".components", "expected a list");
    if (!AddComponents(ctx, *f.components, path, go)) return false;
  }
  bool later = false;
  if (f.childrenWhenShown) {
    if (!f.childrenWhenShown->is_boolean()) return ctx.Fail(path, ".childrenWhenShown", "expected true or false");
    // Postponing works only within a prefab, whose JSON stays alive through shared ownership. In a
    // scene file's own objects the key is checked for its type and has no further effect.
    later = f.childrenWhenShown->get<bool>() && ctx.prefab && f.children;
  }
  if (f.children) {
    if (!f.children->is_array()) return ctx.Fail(path, ".children", "expected a list");
    // A prefab's list is built whole for its first object, which checks it;
    // later objects build it when first shown, unless it needs the scene.
    if (later) {
      // The address of the list identifies it. No entry means it is being built for the first
      // time, true means it can wait, and false means it must be built for each object.
      auto known = ctx.laterChildren.find(f.children);
      if (known != ctx.laterChildren.end() && known->second) {
        go.SetLaterChildren(std::make_shared<PrefabChildren>(ctx.prefab->file, ctx.prefab->parsed, f.children));
        return true;
      }
    }
    // If the count is 5 before and after the list is built, nothing in it needs the scene and
    // later objects may postpone it. If it grows to 6, the list is marked false and is built at
    // once everywhere.
    const size_t pendingBefore = ctx.pending.size();
    for (size_t i = 0; i < f.children->size(); ++i)
      if (!BuildObject(ctx, (*f.children)[i], JsonPath{&path, "children", i}, &t)) return false;
    if (later) ctx.laterChildren.emplace(f.children, ctx.pending.size() == pendingBefore);
  }
  return true;
}

// Creates the object in the tree before reading its keys, so a failure returns null but leaves the
// partly built object in ctx.scene. The caller must give up on that scene.
GameObject* BuildObject(BuildContext& ctx, const json& j, const JsonPath& path, Transform* parent) {
  if (!j.is_object()) {
    ctx.Fail(path, {}, "expected an object");
    return nullptr;
  }
  GameObject* go = nullptr;
  if (parent) {
    go = &GameObject::Create("GameObject", parent);
  } else {
    go = &ctx.scene.AddRoot(std::make_unique<GameObject>("GameObject"));
  }
  const ObjectFields fields = GatherFields(j);
  if (fields.prefab) {
    if (!fields.prefab->is_string()) {
      ctx.Fail(path, ".prefab", "expected a prefab name");
      return nullptr;
    }
    // Eight levels are allowed and the ninth fails. A prefab with itself among its children would
    // otherwise recurse until the stack ran out.
    if (++ctx.prefabDepth > 8) {
      ctx.Fail(path, ".prefab", "prefabs nest too deeply (a prefab that uses itself?)");
      return nullptr;
    }
    const Prefab* prefab = nullptr;
    if (!LoadPrefab(ctx, fields.prefab->get_ref<const std::string&>(), path, prefab)) return nullptr;
    // The object's own keys come from the outer file, so both values must be back in place before
    // they are applied.
    const std::string_view saved = ctx.file;
    const Prefab* savedPrefab = ctx.prefab;
    ctx.file = prefab->file;
    ctx.prefab = prefab;
    // The path starts again at "object", because messages now name the prefab's file and not the
    // scene's.
    const bool ok = ApplyObject(ctx, GatherFields(*prefab->object), JsonPath{nullptr, "object"}, *go);
    ctx.file = saved;
    ctx.prefab = savedPrefab;
    --ctx.prefabDepth;
    if (!ok) return nullptr;
  }
  // Runs after the prefab so that the object's own values win.
  if (!ApplyObject(ctx, fields, path, *go)) return nullptr;
  return go;
}

GameObject* FindByPath(Scene& scene, const std::string& path) {
  const size_t slash = path.find('/');
  // "Canvas/Panel/Title" is split at the first slash: "Canvas" is sought among the roots and
  // "Panel/Title" is passed to FindChild. Without a slash the root itself is the result.
  GameObject* root = scene.FindRoot(std::string_view(path).substr(0, slash));
  if (!root || slash == std::string::npos) return root;
  return root->FindChild(std::string_view(path).substr(slash + 1));
}

// Must run after the last object is built: only then does a failed lookup mean that the target is
// missing and not just later in the file. It stops at the first failure.
bool ResolveReferences(BuildContext& ctx) {
  for (auto& checks : ctx.pending) {
    ctx.file = checks.file;  // a fault in a prefab's fields names the prefab file
    for (auto& ref : checks.deferred) {
      GameObject* target = FindByPath(ctx.scene, ref.objectPath);
      if (!target) return ctx.Fail(ref.fieldPath, fmt::format("no object at path '{}'", ref.objectPath));
      if (!ref.bind(target))
        return ctx.Fail(ref.fieldPath, fmt::format("the object at '{}' lacks the expected component", ref.objectPath));
    }
    for (auto& child : checks.requiredChildren) {
      if (!checks.target->FindChild(child))
        return ctx.Fail(checks.path,
                        fmt::format("object '{}' is missing its required child '{}'", checks.target->Name(), child));
    }
  }
  return true;
}
}  // namespace

void FieldReader::EventLinks(const char* key, std::vector<EventLink>& out) {
  const auto* j = Take(key);
  // Without the key, `out` keeps what it held; a list in the file replaces it.
  if (!j) return;
  if (!j->is_array()) return Fail(key, "expected a list of {\"target\", \"component\", \"method\"[, \"arg\"]}");
  out.clear();
  out.reserve(j->size());
  for (size_t i = 0; i < j->size(); ++i) {
    const auto& e = (*j)[i];
    const std::string where = fmt::format("{}[{}]", key, i);
    // Each contains() must come before its [] because reading a missing key from const JSON is
    // undefined.
    if (!e.is_object() || !e.contains("target") || !e["target"].is_string() || !e.contains("component") ||
        !e["component"].is_string() || !e.contains("method") || !e["method"].is_string())
      return Fail(where, "expected {\"target\": path, \"component\": type, \"method\": name}");
    // Type and method are checked now, since they depend on the registry alone; the target object
    // has to wait for the whole scene.
    const ComponentType* type = World::Get().Registry().Find(e["component"].get<std::string>());
    if (!type) return Fail(where, fmt::format("unknown component type '{}'", e["component"].get<std::string>()));
    auto method = type->methods.find(e["method"].get<std::string>());
    if (method == type->methods.end())
      return Fail(
          where, fmt::format("{} has no method '{}' that scenes can call", type->name, e["method"].get<std::string>()));
    EventLink& c = out.emplace_back();
    c.method = method->second;
    if (e.contains("arg")) {
      if (!e["arg"].is_number_integer()) return Fail(where, "arg must be an integer");
      c.hasArg = true;
      c.arg = e["arg"].get<int>();
    }
    // Copied, because the callback below runs after this function has returned.
    const std::string typeName = type->name;
    // Holds the vector and an index, not a pointer to the element, which would dangle if the
    // vector grew again. The vector itself must stay where it is until the references are
    // resolved.
    Defer(where.c_str(), e["target"].get<std::string>(), [&out, i, typeName](GameObject* go) {
      const ComponentType* t = World::Get().Registry().Find(typeName);
      for (auto& comp : go->Components()) {
        // Takes the first component that fits. The test is a dynamic_cast, so a class derived from
        // the named type is accepted too.
        if (t->isInstance(*comp)) {
          out[i].target = Handle<Component>(comp.get());
          return true;
        }
      }
      return false;
    });
  }
}

namespace {

bool BuildSceneFromParsed(const std::string& fileLabel, const json& parsed, Scene& scene, std::string& error) {
  if (scene.IsLoaded()) {
    // Components must read their fields before they are created, and a broken
    // file must leave a running scene as it was: build aside, then move in.
    Scene staging(scene.Name(), scene.Id());
    // The staging scene is not loaded, so this call goes straight to the build below and recurses
    // just once.
    if (!BuildSceneFromParsed(fileLabel, parsed, staging, error)) return false;
    World::Get().AdoptRoots(staging, scene);
    return true;
  }
  // Covers syntax errors from each caller, since they all parse without exceptions.
  if (parsed.is_discarded()) {
    error = fmt::format("{}: not valid JSON", fileLabel);
    return false;
  }
  BuildContext ctx(fileLabel, scene);
  if (!parsed.is_object() || !parsed.contains("objects") || !parsed["objects"].is_array()) {
    ctx.Fail("(root)", "expected {\"objects\": [...]}");
    error = ctx.error;
    return false;
  }
  for (auto it = parsed.begin(); it != parsed.end(); ++it) {
    // Rejecting other keys makes a misspelt top-level name an error instead of a silently ignored
    // part.
    if (it.key() != "objects") {
      ctx.Fail("(root)", fmt::format("unknown key '{}'", it.key()));
      error = ctx.error;
      return false;
    }
  }
  const json& objects = parsed.at("objects");
  for (size_t i = 0; i < objects.size(); ++i) {
    // The error text already holds file and path. What was built before stays in `scene`, which is
    // why a running scene goes through the staging copy above.
    if (!BuildObject(ctx, objects[i], JsonPath{nullptr, "objects", i}, nullptr)) {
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

}  // namespace

bool BuildSceneFromJson(const std::string& fileLabel, const std::string& text, Scene& scene, std::string& error) {
  return BuildSceneFromParsed(fileLabel, json::parse(text, nullptr, false), scene, error);
}

bool BuildSceneFromAsset(const std::string& sceneName, Scene& scene, std::string& error) {
  const std::string file = fmt::format("scenes/{}.json", sceneName);
  json parsed;
  if (TakeParsedAhead(file, parsed)) {
    const bool built = BuildSceneFromParsed(file, parsed, scene, error);
    // Cleared after the build and not before, because LoadPrefab takes the prefab files from the
    // same cache.
    Ahead() = {};  // what the build did not take is not needed
    return built;
  }
  std::string text;
  // Cleared so that an old EMFILE or ENFILE from an unrelated call is not taken for the cause of
  // this failure.
  errno = 0;
  if (!Assets::Read(file, text)) {
    // Out of file descriptors, the file is there but cannot be opened: say which.
    const bool noDescriptors = errno == EMFILE || errno == ENFILE;
    error = fmt::format(
        "{}: {}", file,
        noDescriptors ? "cannot be opened, too many files are open (ulimit -n)" : "file not found or unreadable");
    return false;
  }
  return BuildSceneFromJson(file, text, scene, error);
}

// Reads and parses one file per call, so a caller can spread the work over frames; true means more
// files wait. For a scene with prefabs a and b the first call parses the scene and finds both, the
// second parses a, and the third parses b and returns false.
bool ParseSceneAheadStep(const std::string& sceneName) {
  ParsedAhead& ahead = Ahead();
  // Asking for another scene drops what was parsed for the previous one.
  if (ahead.scene != sceneName) {
    ahead = {};
    ahead.scene = sceneName;
    ahead.files.push_back(fmt::format("scenes/{}.json", sceneName));
  }
  if (ahead.next < ahead.files.size()) {
    // A copy, because ListPrefabs appends to the same vector and may move its strings.
    const std::string file = ahead.files[ahead.next++];
    std::string text;
    json parsed = Assets::Read(file, text) ? json::parse(text, nullptr, false) : json(json::value_t::discarded);
    // A file that is missing or invalid is not cached. The build then reads it again and reports
    // the error.
    if (!parsed.is_discarded()) {
      // Scene files carry a list "objects" and prefab files a single "object"; looking for both
      // lets one step handle either kind.
      if (const auto objects = parsed.find("objects"); objects != parsed.end() && objects->is_array())
        for (const json& object : *objects) ListPrefabs(object, ahead.files);
      if (const auto object = parsed.find("object"); object != parsed.end()) ListPrefabs(*object, ahead.files);
      ahead.parsed.emplace(file, std::move(parsed));
    }
  }
  return ahead.next < ahead.files.size();
}

bool SceneAssetPending(const std::string& sceneName) {
  return Assets::Pending(fmt::format("scenes/{}.json", sceneName));
}

SceneBuilder AssetSceneBuilder() {
  return
      [](const std::string& name, Scene& scene, std::string& error) { return BuildSceneFromAsset(name, scene, error); };
}

}  // namespace Engine
