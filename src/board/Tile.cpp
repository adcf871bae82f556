/*
 * Keeps a cell's looks in step with its state by switching child objects on and off. The children
 * are found once at creation, the finished mine code is then turned into a type, and opening reads
 * that type to choose what to reveal, so the type must be set before a tile opens. A flag the
 * player toggles is reported to the board, while opening a tile reports nothing from here.
 */
#include "board/Tile.h"

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "board/MapManager.h"
#include "engine/FieldReader.h"
#include "engine/Random.h"

namespace Orvel::MineSweeper {
namespace {
constexpr int kNumberFigures = 8;
constexpr const char* kRequiredChildren[] = {"FlagSoldier", "Tile", "Tile_Destroy", "Tile_Nums", "Boomb", "Tile_Exp"};

// "num00{0}" with 1 to 8, formatted once: every tile of a board looks them up.
const std::vector<std::string>& NumberFigureNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (int k = 1; k <= kNumberFigures; ++k) out.push_back(fmt::format("num00{0}", k));
    return out;
  }();
  return names;
}

// The looks are switched on optional children: a scene that lacks one is
// refused at load, so a missing child here only means a hand-built object.
void Show(Engine::GameObject* child, bool shown) {
  if (child) child->SetActive(shown);
}

Engine::GameObject* FindAndShow(Engine::GameObject& parent, const char* name, bool shown) {
  Engine::GameObject* child = parent.FindChild(name);
  Show(child, shown);
  return child;
}
}  // namespace

// Depth outweighs x as long as a row spans less than 1000 times the gap between rows: x 4, z 2
// gives 2004 and sorts before x 0, z 3 at 3000.
float Tile::SortKey() const {
  const glm::vec3 p = GetTransform().LocalPosition();
  return p.x + 1000.0f * p.z;
}

Engine::Transform& Tile::TileTransform() const { return tile ? tile->GetTransform() : GetTransform(); }

// The pointed look borrows the flag's figure, so a flagged tile returns early, or moving off it
// would hide its real flag.
void Tile::SetIsPointed(bool value) {
  isPointed = value;
  if (isDestroyed || hasFlag) return;
  Show(flagSoldier, value);
}

void Tile::ReadFields(Engine::FieldReader& f) {
  for (const char* child : kRequiredChildren) f.RequireChild(child);
  for (const std::string& figure : NumberFigureNames()) f.RequireChild("Tile_Nums/" + figure);
}

void Tile::OnCreate() {
  Engine::GameObject& self = GetGameObject();
  flagSoldier = FindAndShow(self, "FlagSoldier", false);
  tile = FindAndShow(self, "Tile", true);
  tileDestroy = FindAndShow(self, "Tile_Destroy", false);
  tileNumber = self.FindChild("Tile_Nums");
  numbers.clear();
  for (const std::string& name : NumberFigureNames()) {
    Engine::GameObject* figure = tileNumber ? tileNumber->FindChild(name) : nullptr;
    Show(figure, false);
    // A missing figure is stored as null too, which keeps figure k at index k - 1.
    numbers.push_back(figure);
  }
  Show(tileNumber, false);
  boomb = FindAndShow(self, "Boomb", false);
  tileExp = FindAndShow(self, "Tile_Exp", false);
}

void Tile::OnFirstFrame() {
  isCrashCounted = false;
  isDestroyed = false;
  SetIsPointed(false);
  // A quarter turn picked at random, so opened tiles do not all look alike.
  SetOpenedTurn(Engine::Random::Range(0, 4));
}

void Tile::SetOpenedTurn(int quarterTurns) {
  // The mask wraps any count into 0 to 3: 5 becomes 1 and -1 becomes 3.
  openedTurn = quarterTurns & 3;
  if (!tileDestroy) return;
  const float angle = glm::radians(90.0f * static_cast<float>(openedTurn));
  tileDestroy->GetTransform().SetRotation(glm::angleAxis(angle, glm::vec3(0.0f, 1.0f, 0.0f)));
}

void Tile::SetTileType() {
  Show(flagSoldier, false);
  Show(tile, true);
  Show(tileDestroy, false);
  Show(boomb, false);
  Show(tileExp, false);
  Show(tileNumber, false);

  // A mine adds 9 to the count, so it stays above 8 whatever its neighbours add: a mine beside two
  // others holds 11, a plain tile beside three holds 3.
  const int n = noAdjacencyMines;
  if (n >= 1 && n <= 8) {
    tileType = Type::Adjacency;
    SetAdjacencyMineNumber(n);
  } else if (n <= 0) {
    tileType = Type::Safe;
  } else {
    tileType = Type::Mine;
  }
}

void Tile::SetAdjacencyMineNumber(int noMines) {
  if (noMines < 1 || noMines > static_cast<int>(numbers.size())) return;
  // The figure is switched on inside the still hidden number parent, so it appears only once
  // Destroy shows that parent.
  Show(numbers[noMines - 1], true);
}

void Tile::SetFlag() {
  if (isDestroyed) return;
  if (hasFlag) {
    Show(flagSoldier, false);
    hasFlag = false;
    ReportFlag(1);
  } else {
    Show(flagSoldier, true);
    hasFlag = true;
    ReportFlag(-1);
  }
}

void Tile::SetBoard(MapManager* value) { board = Engine::Handle<MapManager>(value); }

// The delta is for the mines left, so planting passes -1 and lifting passes 1; a tile without a
// board changes its flag unreported.
void Tile::ReportFlag(int minesLeftDelta) const {
  MapManager* map = board.Get();
  if (!map) return;
  map->ChangeMinesLeft(minesLeftDelta);
  map->RaiseCue({minesLeftDelta < 0 ? BoardCue::Kind::FlagPlanted : BoardCue::Kind::FlagLifted});
  map->MarkMoved();
}

// Unlike SetFlag, this never toggles or reports, so flags put up after a win leave the mines-left
// count alone.
void Tile::InstallFlag() {
  Show(flagSoldier, true);
  hasFlag = true;
}

void Tile::Destroy() {
  Show(tile, false);
  Show(tileDestroy, true);
  isDestroyed = true;
  if (tileType == Type::Adjacency) Show(tileNumber, true);
  if (tileType == Type::Mine) Show(boomb, true);
  if (hasFlag) Show(flagSoldier, false);
}

// Sets every look outright, so the mine that ended the play can pass through here after its own
// Destroy.
void Tile::DestroyFinal() {
  Show(tile, false);
  Show(tileNumber, false);
  Show(tileDestroy, true);
  Show(boomb, true);
  isDestroyed = true;
  Show(flagSoldier, false);
}

void Tile::Explosion() { Show(tileExp, true); }

// Calls must come in pairs: from height 2, true lowers to 1.5 and false returns to 2, but a second
// false would reach 2.5.
void Tile::ShowDestroyable(bool value) {
  Engine::Transform& body = TileTransform();
  const glm::vec3 drop{0.0f, PressHeight, 0.0f};
  const glm::vec3 p = body.Position();
  body.SetPositionAndRotation(value ? p - drop : p + drop, body.Rotation());
}

}  // namespace Orvel::MineSweeper
