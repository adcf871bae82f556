// The engine's own component types, by the names scene files use.
#include "engine/Animator.h"
#include "engine/Audio.h"
#include "engine/Physics.h"
#include "engine/Registry.h"
#include "engine/Widgets.h"
#include "engine/draw/Render.h"

namespace Engine {

// Each string is the key a scene file uses for the type beside it, so changing one breaks the
// scenes that name it, while the C++ class can be renamed freely. A new engine component needs its
// own line here to be registered with the rest.
void RegisterEngineComponents(ComponentRegistry& registry) {
  registry.Register<Camera>("Camera");
  registry.Register<Light>("Light");
  registry.Register<MeshRenderer>("MeshRenderer");
  registry.Register<BoxCollider>("BoxCollider");
  registry.Register<AudioSource>("AudioSource");
  registry.Register<Animator>("Animator");
  registry.Register<Canvas>("Canvas");
  registry.Register<RectTransform>("RectTransform");
  registry.Register<Image>("Image");
  registry.Register<Text>("Text");
  registry.Register<Button>("Button");
  registry.Register<Toggle>("Toggle");
  registry.Register<ToggleGroup>("ToggleGroup");
}

}  // namespace Engine
