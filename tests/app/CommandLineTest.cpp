// The command line: the safe area's one reader, and a bad value refused with
// a message instead of half-applied.
#include <gtest/gtest.h>

#include <vector>

#include "CommandLine.h"

namespace {

// Checks the reader of the four-number safe area directly through a table, then through a whole
// command line, where a refusal must also explain itself. Blanks around the numbers are accepted,
// and so is a width or height of exactly 65536. A wrong count, a trailing comma, a zero or
// negative size, a negative origin and non-finite numbers all give nullopt.
TEST(SafeArea, ReadsFourPixelValuesInsideTheScreensRange) {
  const struct {
    const char* text;
    std::optional<Engine::Rect> want;
  } cases[] = {
      {"0,100,540,800", Engine::Rect{0, 100, 540, 800}},
      {" 1.5 , 2,3 ,4 ", Engine::Rect{1.5f, 2, 3, 4}},
      {"0,0,65536,65536", Engine::Rect{0, 0, 65536, 65536}},
      {"1,2,3", std::nullopt},
      {"1,2,3,4,5", std::nullopt},
      {"1,2,3,4,", std::nullopt},
      {"a,b,c,d", std::nullopt},
      {"0,0,0,10", std::nullopt},
      {"0,0,10,0", std::nullopt},
      {"-1,0,10,10", std::nullopt},
      {"0,-1,10,10", std::nullopt},
      {"0,0,-1,10", std::nullopt},
      {"nan,nan,nan,nan", std::nullopt},
      {"0,0,inf,100", std::nullopt},
      {"1e30,0,10,10", std::nullopt},
      {"0,0,65537,10", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSafeArea(c.text), c.want) << '"' << c.text << '"';
}

bool Parse(std::vector<const char*> args, CommandLine& out, std::string& error) {
  // The program name takes slot 0, as in main's argv, so callers list just the flags and their
  // values.
  args.insert(args.begin(), "minesweeper3d");
  return ParseCommandLine(int(args.size()), const_cast<char**>(args.data()), out, error);
}

TEST(CommandLine, TheSafeAreaFlagUsesTheOneReader) {
  CommandLine line;
  std::string error;
  ASSERT_TRUE(Parse({"--safe-area", "0, 102, 1080, 1700"}, line, error)) << error;
  EXPECT_EQ(line.safeArea, (Engine::Rect{0, 102, 1080, 1700}));

  CommandLine refused;
  EXPECT_FALSE(Parse({"--safe-area", "-1,0,10,10"}, refused, error));
  EXPECT_NE(error.find("--safe-area"), std::string::npos) << error;
  // With the flag as the last argument there is no text to read, so the message must report the
  // absent value.
  EXPECT_FALSE(Parse({"--safe-area"}, refused, error));
  EXPECT_NE(error.find("needs a value"), std::string::npos) << error;
}

}  // namespace
