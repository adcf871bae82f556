// renderdemo: draws a hand-built frame of the game with the SDL backend.
//   renderdemo [--frames N] [--screenshot PATH] [--board CxR] [--light L]
//              [--size WxH] [--safe-area x,y,w,h] [--no-dialog] [--fullscreen] [--log-input]
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "CommandLine.h"
#include "DemoScene.h"
#include "engine/Logger.h"
#include "engine/sdl/SdlBackend.h"

namespace {

// Everything the command line can set; the defaults stand for whatever is not given.
struct Options {
  int frames = 0;  // 0 = until the window closes
  bool logInput = false;
  std::string screenshot;
  RenderDemo::DemoOptions scene;
  Engine::SdlOptions backend;
};

// The whole text has to be a number: "12" passes, while "12a", "+12" and an empty string fail.
// `value` may already be changed when "12a" is refused, so callers must give up on false.
bool ParseInt(std::string_view text, int& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// Splits at the first 'x' and wants two positive numbers: "7x11" gives 7 and 11, while "7x", "0x5"
// and "7x11x2" are refused.
bool ParsePair(std::string_view text, int& a, int& b) {
  size_t x = text.find('x');
  return x != std::string_view::npos && ParseInt(text.substr(0, x), a) && ParseInt(text.substr(x + 1), b) && a > 0 &&
         b > 0;
}

// Stops at the first bad option and names it in `error`; options before it have already been
// stored in `o`.
bool Parse(int argc, char** argv, Options& o, std::string& error) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    // Takes the next argument as the option's value and moves i past it, so the loop does not read
    // it as an option. Returns false when nothing follows.
    auto value = [&](std::string_view& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string_view v;
    // A known option whose value is absent or malformed matches none of the later names and so
    // ends in the final else, like an unknown one.
    if (a == "--no-dialog") o.scene.dialog = false;
    else if (a == "--log-input") o.logInput = true;
    else if (a == "--fullscreen") o.backend.fullscreen = true;
    else if (a == "--frames" && value(v) && ParseInt(v, o.frames) && o.frames >= 0) continue;
    else if (a == "--screenshot" && value(v)) o.screenshot = v;
    else if (a == "--board" && value(v) && ParsePair(v, o.scene.columns, o.scene.rows)) continue;
    else if (a == "--size" && value(v) && ParsePair(v, o.backend.width, o.backend.height)) continue;
    else if (a == "--light" && value(v)) o.scene.lightIntensity = std::stof(std::string(v));
    else if (a == "--safe-area" && value(v) && (o.backend.safeArea = ParseSafeArea(v))) continue;
    else {
      // `a` was copied before value() moved i, so the message shows the option and not its value.
      error = "bad option '" + std::string(a) + "'";
      return false;
    }
  }
  return true;
}

void LogEvents(const Engine::FrameEvents& events) {
  // Indexed by the numeric value of PointerAction, so the order here must follow that enum.
  static const char* actions[] = {"down", "up", "move"};
  for (const Engine::PointerEvent& p : events.pointer)
    Engine::LogInfo(std::string("pointer ") + actions[int(p.action)] +
                    (p.button == Engine::PointerButton::Primary ? " primary " : " secondary ") +
                    std::to_string(int(p.position.x)) + "," + std::to_string(int(p.position.y)));
  if (events.pause) Engine::LogInfo("pause");
  if (events.resume) Engine::LogInfo("resume");
}

// Takes a copy because nth_element reorders it. An even count gives the upper of the two middle
// values: 1, 2, 3, 4 yields 3.
double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

}  // namespace

// Exit codes: 2 for a bad command line, 1 when the backend cannot be created or the screenshot
// cannot be saved, otherwise 0.
int main(int argc, char** argv) {
  Options options;
  options.backend.assetsFolder = MS3D_SOURCE_ASSETS;
  options.backend.title = "Render demo";
  std::string error;
  if (!Parse(argc, argv, options, error)) {
    std::fprintf(stderr,
                 "renderdemo: %s\nusage: renderdemo [--frames N] [--screenshot PATH] [--board CxR] [--light L]\n"
                 "                  [--size WxH] [--safe-area x,y,w,h] [--no-dialog] [--fullscreen] [--log-input]\n",
                 error.c_str());
    return 2;
  }
  auto backend = Engine::SdlBackend::Create(options.backend, error);
  if (!backend) {
    std::fprintf(stderr, "renderdemo: %s\n", error.c_str());
    return 1;
  }

  // List and events live outside the loop and are refilled each frame; the report after the loop
  // still reads the last list.
  Engine::DrawList drawList;
  Engine::FrameEvents events;
  std::vector<double> renderTimes, frameTimes;
  double time = 0.0;
  int meshes = 0;
  for (int frame = 0; options.frames == 0 || frame < options.frames; ++frame) {
    backend->PollEvents(events);
    // Leaves before anything is drawn, so the frame that brings the quit event is not counted in
    // the timings.
    if (events.quit) break;
    if (options.logInput) LogEvents(events);
    double delta = backend->FrameDelta();
    // The first delta has no drawn frame of this loop behind it and would distort the median, so
    // frameTimes holds one entry fewer than renderTimes. The scene's clock still includes it.
    if (frame > 0) frameTimes.push_back(delta);
    time += delta;
    // Asked anew each frame, so the layout follows a change of size.
    Engine::ScreenInfo screen = backend->Screen();
    RenderDemo::BuildDemoScene(options.scene, screen.width, screen.height, float(time), drawList);
    // The last pass is the one for the screen; the dialog's copy holds the same meshes, so the
    // number fits either.
    meshes = int(drawList.passes.back().meshes.size());
    backend->Render(drawList);
    renderTimes.push_back(backend->LastRenderSeconds());
  }

  Engine::LogInfo("Board " + std::to_string(options.scene.columns) + "x" + std::to_string(options.scene.rows) + ": " +
                  std::to_string(meshes) + " meshes per pass, " + std::to_string(drawList.passes.size()) + " passes, " +
                  std::to_string(backend->LastDrawCalls()) + " draw calls per frame");
  Engine::LogInfo("Median over " + std::to_string(renderTimes.size()) + " frames: render " +
                  std::to_string(Median(renderTimes) * 1000.0) + " ms, frame " +
                  std::to_string(Median(frameTimes) * 1000.0) + " ms");
  // Saved after the loop, so the image is of the last frame rendered.
  if (!options.screenshot.empty() && !backend->SaveScreenshot(options.screenshot)) return 1;
  return 0;
}
