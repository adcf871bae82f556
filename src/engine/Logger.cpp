#include "engine/Logger.h"

#include "engine/LogOutput.h"

namespace Engine {
namespace {
LogCapture* g_capture = nullptr;
bool g_quiet = false;
thread_local HeldLog* t_held = nullptr;
}  // namespace

void Hold(int level, std::string_view message) { t_held->lines_.emplace_back(level, message); }

void Deliver(std::string_view message) {
  if (g_capture) g_capture->messages_.emplace_back(message);
}

void LogInfo(std::string_view message) {
  if (t_held) return Hold(int(LogLevel::Info), message);
  Deliver(message);
  if (!g_quiet) WriteLogLine(LogLevel::Info, message);
}
void LogWarning(std::string_view message) {
  if (t_held) return Hold(int(LogLevel::Warning), message);
  Deliver(message);
  if (!g_quiet) WriteLogLine(LogLevel::Warning, message);
}
void LogError(std::string_view message) {
  if (t_held) return Hold(int(LogLevel::Error), message);
  Deliver(message);
  if (!g_quiet) WriteLogLine(LogLevel::Error, message);
}

LogCapture::LogCapture() : previous_(g_capture) { g_capture = this; }
LogCapture::~LogCapture() { g_capture = previous_; }
bool LogCapture::Contains(std::string_view text) const {
  for (const auto& m : messages_)
    if (m.find(text) != std::string::npos) return true;
  return false;
}

HeldLog::Holding::Holding(HeldLog& log) : previous_(t_held) { t_held = &log; }
HeldLog::Holding::~Holding() { t_held = previous_; }

void HeldLog::Replay() {
  for (const auto& [level, message] : std::exchange(lines_, {})) {
    switch (LogLevel(level)) {
      case LogLevel::Info: LogInfo(message); break;
      case LogLevel::Warning: LogWarning(message); break;
      case LogLevel::Error: LogError(message); break;
    }
  }
}

void SetLogQuiet(bool quiet) { g_quiet = quiet; }

}  // namespace Engine
