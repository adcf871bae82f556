/*
 * Fills the engine's identity from build macros: name, version, store page, data folder.
 */
#include "game/GameIdentity.h"

namespace Orvel::MineSweeper {

Engine::Application::Identity GameIdentity() {
  return {MS3D_NAME, MS3D_VERSION, MS3D_STORE_URL, MS3D_PREFERENCE_FOLDER};
}

}  // namespace Orvel::MineSweeper
