#pragma once
// An environment variable given a value for a stretch of the process's own
// start (while a library reads it), when the user set none: unset again when
// the stretch ends, so that programs the game starts later see the
// environment as the user left it.
#include <string>

namespace Engine {

class EnvironmentDefault {
 public:
  EnvironmentDefault(const std::string& name, const std::string& value);
  ~EnvironmentDefault();
  EnvironmentDefault(const EnvironmentDefault&) = delete;
  EnvironmentDefault& operator=(const EnvironmentDefault&) = delete;

  // False when the user's own value was kept.
  bool Applied() const { return applied_; }

 private:
  std::string name_;
  bool applied_ = false;
};

}  // namespace Engine
