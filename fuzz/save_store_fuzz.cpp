// libFuzzer target: any bytes at all as save.db. Opening must either read the
// file or move it aside, and no read or write may crash, whatever it holds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "engine/Logger.h"
#include "engine/save/SaveStore.h"

using fuzz::Scratch;

namespace {

namespace fs = std::filesystem;

const char* const kKeys[] = {"CurrentMapSize",  "LightLevel",    "SoundOnOff", "HelpPlayed",
                             "ReviewRequested", "Nickname",      "PlayCount",  "PlayWin",
                             "BestPlayTime",    "TotalPlayTime", "int",        "bool",
                             "string",          "int_list",      "float_list"};

void EmptyScratch() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(Scratch(), ec)) fs::remove_all(entry.path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Engine::SetLogQuiet(true);
  EmptyScratch();
  {
    std::ofstream out(Scratch() / "save.db", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  Engine::SaveStore store(Scratch());
  for (const char* key : kKeys) {
    store.TryLoadInt(key);
    store.TryLoadBool(key);
    store.TryLoadString(key);
    store.TryLoadIntList(key);
    store.TryLoadFloatList(key);
  }
  // Whatever was opened must also take a save, or refuse it cleanly.
  const std::vector<std::int32_t> counts{1, 2, 3};
  Engine::SaveStore::Batch batch(store);
  store.SaveIntList("PlayCount", counts);
  store.SaveString("Nickname", "fuzz");
  batch.Commit();
  store.TryLoadIntList("PlayCount");
  return 0;
}
