#include "engine/Logger.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace Engine {
namespace {
LogCapture* g_capture = nullptr;
bool g_quiet = false;

spdlog::logger& Sink() {
  static std::shared_ptr<spdlog::logger> logger = [] {
    auto l = spdlog::stderr_color_st("minesweeper3d");
    l->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
    return l;
  }();
  return *logger;
}
}  // namespace

void Deliver(std::string_view message) {
  if (g_capture) g_capture->messages_.emplace_back(message);
}

void LogInfo(std::string_view message) {
  Deliver(message);
  if (!g_quiet) Sink().info("{}", message);
}
void LogWarning(std::string_view message) {
  Deliver(message);
  if (!g_quiet) Sink().warn("{}", message);
}
void LogError(std::string_view message) {
  Deliver(message);
  if (!g_quiet) Sink().error("{}", message);
}

LogCapture::LogCapture() : previous_(g_capture) { g_capture = this; }
LogCapture::~LogCapture() { g_capture = previous_; }
bool LogCapture::Contains(std::string_view text) const {
  for (const auto& m : messages_)
    if (m.find(text) != std::string::npos) return true;
  return false;
}

void SetLogQuiet(bool quiet) { g_quiet = quiet; }

}  // namespace Engine
