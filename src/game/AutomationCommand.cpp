/*
 * Turns one line of JSON into an AutomationCommand, or into a message saying why it was refused.
 * The command's name picks a branch, which first turns away unknown fields, then reads its own
 * fields and checks their type and range. The result may be used only after a true return, since a
 * refused line can leave it partly filled.
 */
#include "game/AutomationCommand.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <set>

namespace Orvel::MineSweeper {
namespace {
using nlohmann::json;

// Refusing stray fields catches misspelt optional ones: "zom" in a view command is an error
// instead of a silent zoom of 1.
bool OnlyKeys(const json& j, const std::set<std::string>& allowed, std::string& error) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (!allowed.count(it.key())) {
      error = "unknown field '" + it.key() + "'";
      return false;
    }
  }
  return true;
}

bool Number(const json& j, const char* key, double& out, std::string& error) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) {
    error = std::string("'") + key + "' must be a number";
    return false;
  }
  out = it->get<double>();
  // Callers test ranges with < and >, which are false for NaN, so a value that is not finite has
  // to be stopped before it gets to them.
  if (!std::isfinite(out)) {
    error = std::string("'") + key + "' must be finite";
    return false;
  }
  return true;
}
}  // namespace

bool ParseAutomationCommand(const std::string& line, AutomationCommand& out, std::string& error) {
  // The false argument makes bad JSON come back as a discarded value instead of an exception.
  const json j = json::parse(line, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "not a JSON object";
    return false;
  }
  auto cmd = j.find("cmd");
  if (cmd == j.end() || !cmd->is_string()) {
    error = "missing \"cmd\"";
    return false;
  }
  const std::string name = cmd->get<std::string>();
  // Resetting first keeps values of an earlier command out of a reused struct.
  out = AutomationCommand{};
  if (name == "step") {
    out.kind = AutomationCommand::Kind::Step;
    if (!OnlyKeys(j, {"cmd", "seconds"}, error) || !Number(j, "seconds", out.seconds, error)) return false;
    // Both ends are allowed. The upper one also bounds the frame count: 3600 s at a step of 0.02 s
    // is 180000 frames.
    if (out.seconds < 0 || out.seconds > 3600) {
      error = "'seconds' must be between 0 and 3600";
      return false;
    }
    return true;
  }
  if (name == "pointer") {
    out.kind = AutomationCommand::Kind::Pointer;
    if (!OnlyKeys(j, {"cmd", "action", "x", "y"}, error)) return false;
    auto action = j.find("action");
    // A missing action, or one that is not a string, matches none of the three words and ends in
    // the same error.
    const std::string a = action != j.end() && action->is_string() ? action->get<std::string>() : "";
    if (a == "down") out.action = AutomationCommand::Action::Down;
    else if (a == "up") out.action = AutomationCommand::Action::Up;
    else if (a == "move") out.action = AutomationCommand::Action::Move;
    else {
      error = "'action' must be \"down\", \"up\" or \"move\"";
      return false;
    }
    double x = 0, y = 0;
    if (!Number(j, "x", x, error) || !Number(j, "y", y, error)) return false;
    // Checked as doubles before narrowing to float. The limit holds in both directions, so
    // negative coordinates are allowed.
    if (std::abs(x) > 1e6 || std::abs(y) > 1e6) {
      error = "'x' and 'y' must be screen coordinates";
      return false;
    }
    out.x = static_cast<float>(x);
    out.y = static_cast<float>(y);
    return true;
  }
  if (name == "view") {
    out.kind = AutomationCommand::Kind::View;
    if (!OnlyKeys(j, {"cmd", "x", "y", "zoom", "panX", "panY"}, error)) return false;
    // These starting values mean no zoom and no pan, and they stand when the optional fields are
    // absent.
    double x = 0, y = 0, zoom = 1, panX = 0, panY = 0;
    if (!Number(j, "x", x, error) || !Number(j, "y", y, error)) return false;
    // Optional means the field may be missing; one that is present with a wrong type is still
    // refused.
    if ((j.contains("zoom") && !Number(j, "zoom", zoom, error)) ||
        (j.contains("panX") && !Number(j, "panX", panX, error)) ||
        (j.contains("panY") && !Number(j, "panY", panY, error)))
      return false;
    if (std::abs(x) > 1e6 || std::abs(y) > 1e6 || std::abs(panX) > 1e6 || std::abs(panY) > 1e6) {
      error = "'x', 'y', 'panX' and 'panY' must be screen coordinates";
      return false;
    }
    // Zero would collapse the view, so it is excluded, while exactly 100 passes.
    if (zoom <= 0 || zoom > 100) {
      error = "'zoom' must be a factor above 0 and at most 100";
      return false;
    }
    out.x = static_cast<float>(x);
    out.y = static_cast<float>(y);
    out.zoom = static_cast<float>(zoom);
    out.panX = static_cast<float>(panX);
    out.panY = static_cast<float>(panY);
    return true;
  }
  if (name == "key") {
    out.kind = AutomationCommand::Kind::Key;
    if (!OnlyKeys(j, {"cmd", "key", "shift"}, error)) return false;
    auto key = j.find("key");
    // KeyFromName both tests the name and writes the key into the command.
    if (key == j.end() || !key->is_string() || !Engine::KeyFromName(key->get<std::string>(), out.key.key)) {
      error =
          "'key' must be one of \"ArrowUp\", \"ArrowDown\", \"ArrowLeft\", \"ArrowRight\", \" \", \"Enter\", "
          "\"Escape\", \"Tab\", \"f\"";
      return false;
    }
    auto shift = j.find("shift");
    if (shift != j.end() && !shift->is_boolean()) {
      error = "'shift' must be true or false";
      return false;
    }
    out.key.shift = shift != j.end() && shift->get<bool>();
    return true;
  }
  if (name == "click") {
    out.kind = AutomationCommand::Kind::Click;
    if (!OnlyKeys(j, {"cmd", "object"}, error)) return false;
    auto object = j.find("object");
    if (object == j.end() || !object->is_string() || object->get<std::string>().empty()) {
      error = "'object' must be an object name or path";
      return false;
    }
    out.object = object->get<std::string>();
    return true;
  }
  // Commands without fields share one path: {"cmd":"pause","seconds":1} is refused for its extra
  // field.
  const std::pair<const char*, AutomationCommand::Kind> simple[] = {{"pause", AutomationCommand::Kind::Pause},
                                                                    {"resume", AutomationCommand::Kind::Resume},
                                                                    {"quit", AutomationCommand::Kind::Quit},
                                                                    {"state", AutomationCommand::Kind::State}};
  for (auto& [n, kind] : simple) {
    if (name != n) continue;
    out.kind = kind;
    return OnlyKeys(j, {"cmd"}, error);
  }
  error = "unknown command '" + name + "'";
  return false;
}

}  // namespace Orvel::MineSweeper
