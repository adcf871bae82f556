#pragma once
// The engine's text log. One call is one log message; tests can capture them.
#include <string>
#include <string_view>
#include <utility>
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

// The messages of a worker thread, held for the thread that owns the work:
// the log and its captures belong to that one. While a Holding lives, its
// thread's messages go into the HeldLog; Replay, on the owner's thread,
// writes them there in order, each at its own level.
class HeldLog {
 public:
  class Holding {
   public:
    explicit Holding(HeldLog& log);
    ~Holding();
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;

   private:
    HeldLog* previous_;
  };
  void Replay();

 private:
  friend void Hold(int level, std::string_view message);
  std::vector<std::pair<int, std::string>> lines_;
};

// Sends the log to stderr (default), or nowhere when quiet (benchmarks, soak runs).
void SetLogQuiet(bool quiet);

}  // namespace Engine
