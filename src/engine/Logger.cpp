/*
 * Hands each message to the current capture, then to the log output unless quiet is set, so a
 * capture still sees what a silenced log drops.
 */
#include "engine/Logger.h"

#include "engine/LogOutput.h"

namespace Engine {
namespace {
LogCapture* g_capture = nullptr;
bool g_quiet = false;
}  // namespace

void Deliver(std::string_view message) {
  if (g_capture) g_capture->messages_.emplace_back(message);
}

void LogInfo(std::string_view message) {
  Deliver(message);
  if (!g_quiet) WriteLogLine(LogLevel::Info, message);
}
void LogWarning(std::string_view message) {
  Deliver(message);
  if (!g_quiet) WriteLogLine(LogLevel::Warning, message);
}
void LogError(std::string_view message) {
  Deliver(message);
  if (!g_quiet) WriteLogLine(LogLevel::Error, message);
}

// Captures nest like a stack: the newest takes the messages and the outer one gets none until it
// ends. They must therefore be destroyed in reverse order of creation.
LogCapture::LogCapture() : previous_(g_capture) { g_capture = this; }
LogCapture::~LogCapture() { g_capture = previous_; }
bool LogCapture::Contains(std::string_view text) const {
  for (const auto& m : messages_)
    if (m.find(text) != std::string::npos) return true;
  return false;
}

void SetLogQuiet(bool quiet) { g_quiet = quiet; }

}  // namespace Engine
