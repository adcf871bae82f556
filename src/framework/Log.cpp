/*
 * Writes diagnostic text and the version to Text labels, each looked up in OnCreate on the
 * component's own object; without a label the text is dropped.
 */
#include "framework/Log.h"

#include <fmt/format.h>

#include "engine/Application.h"
#include "engine/GameObject.h"

namespace Kivo::Core {

void Log::OnCreate() { log = Engine::Handle<Engine::Text>(GetGameObject().GetComponent<Engine::Text>()); }

void Log::Write(const std::string& message) {
  Log* self = Instance();
  if (!self) return;
  if (Engine::Text* label = self->log.Get()) label->SetText(message);
}

void Log::Append(const std::string& message) {
  Log* self = Instance();
  if (!self) return;
  // Reads the present text back and sets the joined string: Write("a") then Append("b") shows
  // "ab".
  if (Engine::Text* label = self->log.Get()) label->SetText(label->GetText() + message);
}

void VersionPrint::OnCreate() { text = Engine::Handle<Engine::Text>(GetGameObject().GetComponent<Engine::Text>()); }

void VersionPrint::OnFirstFrame() {
  if (Engine::Text* label = text.Get()) label->SetText(fmt::format("v{}", Engine::Application::Version()));
}

}  // namespace Kivo::Core
