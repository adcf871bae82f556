// A program built in two halves (asked for, then answered) against the
// window's real GL: a good one links, a broken one says which shader failed.
#include "engine/gles/GlProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/sdl/SdlBackend.h"

using namespace Engine;

namespace {

// The version directive has to come first in a GLSL ES 3.00 source, so the raw string opens right
// on it.
constexpr const char* kVertex = R"(#version 300 es
void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }
)";
constexpr const char* kFragment = R"(#version 300 es
precision mediump float;
out vec4 color;
void main() { color = vec4(1.0); }
)";

// GL calls need a current context, which the hidden half of this fixture, its window, supplies.
// The programs are locals of the test bodies, so they are destroyed before the window and its
// context.
class GlProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (Xvfb :99; DISPLAY=:99)";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlOptions options;
    options.width = 64;
    options.height = 64;
    options.assetsFolder = MS3D_SOURCE_ASSETS;
    std::string error;
    backend_ = SdlBackend::Create(options, error);  // its context stays current
    ASSERT_TRUE(backend_) << error;
  }
  std::unique_ptr<SdlBackend> backend_;
};

TEST_F(GlProgramTest, StartedProgramsAreAnsweredWhenFinished) {
  GlProgram good, brokenFragment, brokenVertex, never;
  good.Start(kVertex, kFragment);
  // Three programs are pending before the first is finished, so each must keep its own state. This
  // fragment shader uses an undeclared name; the vertex shader below assigns an integer to a vec4.
  brokenFragment.Start(kVertex, "#version 300 es\nvoid main() { nonsense; }\n");
  brokenVertex.Start("#version 300 es\nvoid main() { gl_Position = 1; }\n", kFragment);
  EXPECT_TRUE(good.Started());
  EXPECT_EQ(good.Id(), 0u) << "no program until it is finished";

  std::string error;
  EXPECT_TRUE(good.Finish(error)) << error;
  EXPECT_NE(good.Id(), 0u);
  EXPECT_FALSE(good.Started());

  EXPECT_FALSE(brokenFragment.Finish(error));
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(error.rfind("fragment shader: ", 0), 0u) << error;
  EXPECT_EQ(brokenFragment.Id(), 0u);
  EXPECT_FALSE(brokenVertex.Finish(error));
  EXPECT_EQ(error.rfind("vertex shader: ", 0), 0u) << error;
  EXPECT_FALSE(never.Finish(error)) << "finishing what was never started fails";
}

TEST_F(GlProgramTest, BuildOnceFinishesAStartedProgramAndGivesUpOnABrokenOne) {
  GlProgram started, broken;
  started.Start(kVertex, kFragment);
  EXPECT_TRUE(started.BuildOnce(kVertex, kFragment, "test"));
  EXPECT_NE(started.Id(), 0u);
  EXPECT_FALSE(broken.BuildOnce(kVertex, "#version 300 es\nvoid main() { nonsense; }\n", "test"));
  // The sources are good this time, yet the same object still refuses: it remembers its failure.
  EXPECT_FALSE(broken.BuildOnce(kVertex, kFragment, "test")) << "a failure is not retried";
}

}  // namespace
