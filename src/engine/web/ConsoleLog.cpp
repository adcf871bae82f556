#include <emscripten.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "engine/LogOutput.h"

namespace Engine {
namespace {
// clang-format off
// One console message a line: stderr would hand the page the text a character
// at a time. Information waits for a task of its own, in order: with developer
// tools attached each message costs the page a moment, and a frame that logs a
// score of lines would hold it. A warning or an error is written at once.
EM_JS(void, ms3d_log_line, (const char* line, int length, bool at_once), {
  const waiting = (Module.ms3dLogWaiting ||= []);
  waiting.push(UTF8ToString(line, length));
  const write = () => { for (const text of waiting.splice(0)) err(text); };
  if (at_once) write();
  else if (waiting.length === 1) setTimeout(write);
});
// clang-format on

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "";
}
}  // namespace

void WriteLogLine(LogLevel level, std::string_view message) {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  int millis = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "[%02d:%02d:%02d.%03d] [", local.tm_hour, local.tm_min, local.tm_sec, millis);
  std::string line = stamp;
  line += LevelName(level);
  line += "] ";
  line += message;
  ms3d_log_line(line.data(), int(line.size()), level != LogLevel::Info);
}

}  // namespace Engine
