#pragma once
// Where log lines go. A native build writes them with spdlog (LogOutput.cpp);
// the browser build writes each as one console message (web/ConsoleLog.cpp),
// without spdlog's code in the wasm.
#include <string_view>

namespace Engine {

enum class LogLevel { Info, Warning, Error };

void WriteLogLine(LogLevel level, std::string_view message);

}  // namespace Engine
