/*
 * Checks that EnvironmentDefault sets a variable only within its scope and only where the user set
 * none, first on a variable of the test's own and then through the start of a real window. Read
 * keeps an unset variable apart from an empty one, which the comparisons rely on.
 */
#include "engine/sdl/EnvironmentDefault.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/sdl/SdlBackend.h"

namespace Engine {
namespace {

constexpr const char* kName = "MS3D_TEST_ENVIRONMENT_DEFAULT";

std::optional<std::string> Read(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(EnvironmentDefaultTest, GivesItsValueForTheStretchOnlyAndKeepsTheUsersOwn) {
  struct Case {
    std::optional<std::string> users;
    std::string during;
  };
  // The last case is a variable set to nothing: that counts as the user's choice, so it stays
  // empty and the default is not applied.
  for (const Case& c :
       {Case{std::nullopt, "/dev/null"}, Case{"/home/me/.XCompose", "/home/me/.XCompose"}, Case{"", ""}}) {
    if (c.users) setenv(kName, c.users->c_str(), 1);
    else unsetenv(kName);
    {
      const EnvironmentDefault scoped(kName, "/dev/null");
      EXPECT_EQ(Read(kName), c.during);
      EXPECT_EQ(scoped.Applied(), !c.users);
    }
    EXPECT_EQ(Read(kName), c.users) << "after the stretch";
  }
  unsetenv(kName);
}

// Programs the game starts (a browser for a web address) inherit its
// environment: the window's start leaves none of its own settings in it.
TEST(EnvironmentDefaultTest, AnOpenedWindowLeavesNoComposeSettingBehind) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (Xvfb :99; DISPLAY=:99)";
  // A value the user set would rightly still be there afterwards, and the check below would fail.
  if (std::getenv("XCOMPOSEFILE")) GTEST_SKIP() << "the user named a Compose table";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlOptions options;
  options.width = 120;
  options.height = 200;
  std::string error;
  auto backend = SdlBackend::Create(options, error);
  ASSERT_TRUE(backend) << error;
  EXPECT_EQ(Read("XCOMPOSEFILE"), std::nullopt);
}

}  // namespace
}  // namespace Engine
