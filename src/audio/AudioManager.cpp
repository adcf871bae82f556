/*
 * Reads a JSON catalogue of clips with volumes and plays its entries as music or effects.
 * ReadFields loads the catalogue together with the component's other fields, and the play methods
 * later look their entries up in that one audioResource. Music goes through PlayEntry to the base
 * class's music source, while an effect gets an object from CreateFXObject and is handed to the
 * base class's PlayFX. Loading stops at the first bad entry with a message, whereas playing
 * silently ignores a number or name that matches nothing.
 */
#include "audio/AudioManager.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/Assets.h"
#include "engine/FieldReader.h"
#include "engine/Random.h"

namespace Orvel::MineSweeper {
namespace {
using nlohmann::json;

// Writes to out only after both the clip and the volume have passed, so a refused entry leaves it
// as it was.
bool ReadInfo(const json& j, const std::string& where, Kivo::Core::AudioInfo& out, std::string& error) {
  if (!j.is_object() || !j.contains("clip") || !j["clip"].is_string()) {
    error = fmt::format("{}: expected {{\"clip\": path, \"volume\": 0..1}}", where);
    return false;
  }
  // A missing volume is fine and becomes 1 below. One that is present, even as null, must be a
  // number from 0 to 1, both ends included.
  if (j.contains("volume") &&
      (!j["volume"].is_number() || j["volume"].get<double>() < 0 || j["volume"].get<double>() > 1)) {
    error = fmt::format("{}.volume: expected a number from 0 to 1", where);
    return false;
  }
  std::string clipError;
  Engine::AudioClip* clip = Engine::LoadClip(j["clip"].get<std::string>(), clipError);
  if (!clip) {
    error = fmt::format("{}: {}", where, clipError);
    return false;
  }
  out.clip = Engine::Handle<Engine::AudioClip>(clip);
  out.volume = j.value("volume", 1.0f);
  return true;
}

// The count is a minimum: extra entries are read and kept too. A bad entry stops the reading, and
// out then holds just the entries before it.
bool ReadList(const json& root, const std::string& file, const char* key, size_t count,
              std::vector<Kivo::Core::AudioInfo>& out, std::string& error) {
  const auto it = root.find(key);
  if (it == root.end() || !it->is_array() || it->size() < count) {
    error = fmt::format("{}: {}: expected a list of at least {} entries", file, key, count);
    return false;
  }
  out.clear();
  for (size_t i = 0; i < it->size(); ++i) {
    Kivo::Core::AudioInfo info;
    if (!ReadInfo((*it)[i], fmt::format("{}: {}[{}]", file, key, i), info, error)) return false;
    out.push_back(info);
  }
  return true;
}
}  // namespace

bool AudioResource::Load(const std::string& file, AudioResource& out, std::string& error) {
  std::string text;
  if (!Engine::Assets::Read(file, text)) {
    error = fmt::format("{}: file not found or unreadable", file);
    return false;
  }
  // With exceptions turned off, bad syntax comes back as a discarded value instead of a throw. The
  // object check lets the key lookups below rely on root being an object.
  const json root = json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    error = fmt::format("{}: not a JSON object", file);
    return false;
  }
  if (!ReadList(root, file, "bgmClips", 3, out.bgmClips, error)) return false;
  if (!ReadList(root, file, "tileCrash", 5, out.tileCrash, error)) return false;
  // The pointers lead into out itself, so ReadInfo fills each member in place.
  const std::pair<const char*, Kivo::Core::AudioInfo*> singles[] = {
      {"titleStart", &out.titleStart}, {"button", &out.button},
      {"toggle", &out.toggle},         {"flagInstall", &out.flagInstall},
      {"flagRemove", &out.flagRemove}, {"explosion", &out.explosion},
      {"clear", &out.clear},           {"fail", &out.fail}};
  for (auto& [key, info] : singles) {
    if (!root.contains(key)) {
      error = fmt::format("{}: {}: missing", file, key);
      return false;
    }
    if (!ReadInfo(root[key], fmt::format("{}: {}", file, key), *info, error)) return false;
  }
  return true;
}

void AudioManager::ReadFields(Engine::FieldReader& f) {
  std::string file;
  f.String("audioResource", file);
  if (file.empty()) return f.Fail("audioResource", "expected the audio catalogue's path");
  std::string error;
  if (!AudioResource::Load(file, audioResource, error)) f.Fail("audioResource", error);
}

void AudioManager::OnCreate() {
  // Set before the base class's OnCreate, so Instance() already answers while that runs.
  instance = Engine::Handle<AudioManager>(this);
  Kivo::Core::AudioManager::OnCreate();
}

void AudioManager::PlayEntry(const Kivo::Core::AudioInfo& entry) {
  Engine::AudioSource* bgm = BGMAudioSource();
  if (!bgm) return;
  bgm->SetVolume(entry.volume);
  bgm->SetClip(entry.clip.Get());
  PlayBGM();
}

void AudioManager::PlayBGM(const Kivo::Core::BGMEnum& bgmName) {
  const int id = bgmName.Id();
  // Checked against the list's real size, since a catalogue may hold more than the three clips it
  // must have.
  if (id < 0 || id >= static_cast<int>(audioResource.bgmClips.size())) return;
  PlayEntry(audioResource.bgmClips[id]);
}

void AudioManager::PlayBGMByStage(MapSize size) {
  const int index = static_cast<int>(size);
  if (index < 0 || index >= static_cast<int>(audioResource.bgmClips.size())) return;
  PlayEntry(audioResource.bgmClips[index]);
}

void AudioManager::PlayFX(const Kivo::Core::FXEnum& fxName) {
  if (!IsActive()) return;
  const std::pair<const char*, const Kivo::Core::AudioInfo*> byName[] = {
      {"TitleStart", &audioResource.titleStart}, {"Button", &audioResource.button},
      {"Toggle", &audioResource.toggle},         {"FlagInstall", &audioResource.flagInstall},
      {"FlagRemove", &audioResource.flagRemove}, {"Explosion", &audioResource.explosion},
      {"Clear", &audioResource.clear},           {"Fail", &audioResource.fail}};
  for (auto& [name, info] : byName) {
    if (fxName.Name() != name) continue;
    // Leaves before CreateFXObject, so an entry without a clip creates no effect object.
    if (!info->clip) return;
    PlayFX(CreateFXObject(), fxName.Name(), *info);
    return;
  }
}

// Counts outside 1 to 29 give entry 0: 25 tiles give 1, 12 give 2, 5 give 3 or 4, and 40 give 0.
int AudioManager::TileCrashIndex(int noCrashTiles) {
  if (noCrashTiles >= 20 && noCrashTiles <= 29) return 1;
  if (noCrashTiles >= 10 && noCrashTiles <= 19) return 2;
  if (noCrashTiles >= 1 && noCrashTiles <= 9) return Engine::Random::Range(3, 5);
  return 0;
}

void AudioManager::PlayTileCrashFx(int noCrashTiles) {
  if (!IsActive()) return;
  const int index = TileCrashIndex(noCrashTiles);
  // The list is empty until a catalogue has loaded, and then even index 0 stops here.
  if (index >= static_cast<int>(audioResource.tileCrash.size())) return;
  PlayFX(CreateFXObject(), fmt::format("TileCrash{}", index), audioResource.tileCrash[index]);
}

}  // namespace Orvel::MineSweeper
