#pragma once
// An on-screen diagnostic label, reached through Log::Instance().
#include <string>

#include "engine/Widgets.h"
#include "framework/MonoSingleton.h"

namespace Kivo::Core {

class Log : public MonoSingleton<Log> {
 public:
  // Replaces the label's text; nothing happens without a live Log.
  static void Write(const std::string& message);
  // Adds to the label's text, with no separator.
  static void Append(const std::string& message);

 protected:
  void OnCreate() override;

 private:
  Engine::Handle<Engine::Text> log;
};

// Shows "v" followed by the application's version on its label.
class VersionPrint : public Engine::Component {
 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  Engine::Handle<Engine::Text> text;
};

}  // namespace Kivo::Core
