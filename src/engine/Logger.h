#pragma once
// The engine's text log. One call is one log message; tests can capture them.
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// Writes one informational message to the log.
void LogInfo(std::string_view message);
// Writes one warning: a fault of data that the engine or game recovered from.
void LogWarning(std::string_view message);
// Writes one error.
void LogError(std::string_view message);

// Collects every message written while it lives (for tests and the automation interface).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<std::string>& Messages() const { return messages_; }
  void Clear() { messages_.clear(); }
  // True when some message contains `text`.
  bool Contains(std::string_view text) const;

 private:
  friend void Deliver(std::string_view);
  std::vector<std::string> messages_;
  LogCapture* previous_;
};

// Sends the log to stderr (default), or nowhere when quiet (benchmarks, soak runs).
void SetLogQuiet(bool quiet);

}  // namespace Engine
