#include "engine/LogOutput.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace Engine {

void WriteLogLine(LogLevel level, std::string_view message) {
  static std::shared_ptr<spdlog::logger> logger = [] {
    auto l = spdlog::stderr_color_st("minesweeper3d");
    l->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
    // A line that cannot be written (its reader gone) is dropped, not reported on that same stream.
    l->set_error_handler([](const std::string&) {});
    return l;
  }();
  switch (level) {
    case LogLevel::Info: logger->info("{}", message); break;
    case LogLevel::Warning: logger->warn("{}", message); break;
    case LogLevel::Error: logger->error("{}", message); break;
  }
}

}  // namespace Engine
