/*
 * Sets the variable only if absent, an empty value counting as present, and later unsets only what
 * it set.
 */
#include "engine/sdl/EnvironmentDefault.h"

#include <cstdlib>

namespace Engine {

EnvironmentDefault::EnvironmentDefault(const std::string& name, const std::string& value) : name_(name) {
  if (std::getenv(name_.c_str())) return;
  applied_ = ::setenv(name_.c_str(), value.c_str(), 0) == 0;
}

EnvironmentDefault::~EnvironmentDefault() {
  if (applied_) ::unsetenv(name_.c_str());
}

}  // namespace Engine
