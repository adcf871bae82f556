/*
 * Builds one frame as a draw list: a fixed board pattern seen by a camera fitted between the
 * interface bars, plus the interface itself. BuildDemoScene clears the list, gets a pass with its
 * matrices from Camera, and lets BuildBoard append the meshes of every cell to that pass. With the
 * dialog on, a copy of the finished pass goes to render target 0, which BuildInterface then draws
 * blurred behind the window. Time reaches just the explosion, and no state is kept between calls.
 * BoardArea repeats measures from BuildInterface, so the two have to change together.
 */
#include "DemoScene.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace RenderDemo {
namespace {

using Engine::CameraPass;
using Engine::DrawList;
using Engine::MeshDraw;
using Engine::MeshKind;
using Engine::Shading;
using Engine::TextAlign;
using Engine::UiDraw;
using Engine::UiKind;

// Shifts and masks each byte of 0xRRGGBB into a channel from 0 to 1: 0x1E2436 gives 30/255, 36/255
// and 54/255, about 0.118, 0.141 and 0.212. No gamma conversion happens here.
constexpr glm::vec4 Hex(uint32_t rgb, float alpha = 1.0f) {
  return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f, alpha};
}

// The palette of docs/art.md.
namespace Palette {
constexpr glm::vec4 kBackground = Hex(0x1E2436);
constexpr glm::vec4 kBoardFrame = Hex(0x151A28);
constexpr glm::vec4 kTileSide = Hex(0x4E9C93);
constexpr glm::vec4 kTileTop = Hex(0x7CC6BA);
constexpr glm::vec4 kOpened = Hex(0x2E3546);
// Indexed by the tile's number minus one, so a 1 takes the first colour and an 8 the last.
constexpr std::array<glm::vec4, 8> kNumbers{Hex(0x56B4E9), Hex(0x009E73), Hex(0xF07A3A), Hex(0xCC79A7),
                                            Hex(0xE69F00), Hex(0xF0E442), Hex(0xF5F5F5), Hex(0x9C6ADE)};
constexpr glm::vec4 kMine = Hex(0x23252B);
constexpr glm::vec4 kMineSpike = Hex(0x8A93A6);
constexpr glm::vec4 kMineBand = Hex(0x4A5060);
constexpr glm::vec4 kGlint = Hex(0xFFFFFF);
constexpr glm::vec4 kExplosionCore = Hex(0xFFD166);
constexpr glm::vec4 kExplosionFire = Hex(0xFF8A3D);
constexpr glm::vec4 kExplosionOuter = Hex(0xF2542D);
constexpr glm::vec4 kFlag = Hex(0xE8503A);
constexpr glm::vec4 kPole = Hex(0xEDE7DA);
constexpr glm::vec4 kFigureBody = Hex(0xF2B33D);
constexpr glm::vec4 kFigureHead = Hex(0xF6D7B0);
constexpr glm::vec4 kPanel = Hex(0x141A2A, 0.90f);
constexpr glm::vec4 kPanelOutline = Hex(0xFFFFFF, 0.08f);
// The alpha of 0.72 lets the blurred backdrop, drawn just before this panel, show through.
constexpr glm::vec4 kWindow = Hex(0x1B2336, 0.72f);
constexpr glm::vec4 kButton = Hex(0xF2B33D);
constexpr glm::vec4 kButtonText = Hex(0x1E2436);
constexpr glm::vec4 kSecondaryButton = Hex(0x2A3350);
constexpr glm::vec4 kText = Hex(0xF4F6FA);
constexpr glm::vec4 kTextDim = Hex(0xA9B3C7);
constexpr glm::vec4 kAccent = Hex(0x7CC6BA);
}  // namespace Palette

// Type scale at the 1080 x 1920 reference.
namespace Type {
// BuildInterface multiplies these by its width scale before use, so they are not final pixel sizes
// on other screens.
constexpr float kTitle = 96, kHeading = 64, kBody = 44, kButton = 48, kSmall = 32;
}

enum class Cell { Closed, Open, Flag, Figure, Mine, Explosion };

struct Board {
  int columns, rows;
  // Tiles are one unit apart and the board's middle falls on the origin: 7 columns run from x = -3
  // to 3, 8 columns from -3.5 to 3.5. Row 0 has the most negative z, which Camera shows at the top
  // of the screen.
  glm::vec3 Centre(int c, int r) const {
    return {float(c) - 0.5f * float(columns - 1), 0.0f, float(r) - 0.5f * float(rows - 1)};
  }
};

// Follows from ClosedTile: a body centred at 0.11 and 0.42 high ends at 0.11 + 0.21 = 0.32.
constexpr float kTileTopY = 0.32f;  // top of a closed tile's body
// Follows from the highest piece in OpenedTile, -0.05 + 0.07 = 0.02; the other two end at 0.00 and
// 0.01.
constexpr float kSlabTopY = 0.02f;  // top of an opened slab

// The matrix product applies the scale first, then the yaw in radians about y, then the move, so
// the scale acts along the mesh's own axes and leaves the position alone.
glm::mat4 Place(glm::vec3 position, glm::vec3 scale, float yaw = 0.0f) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
  if (yaw != 0.0f) m = glm::rotate(m, yaw, {0, 1, 0});
  return glm::scale(m, scale);
}

// Rotation taking +y (a cone's apex) to `direction`.
glm::mat4 PointAlong(glm::vec3 position, glm::vec3 direction, glm::vec3 scale) {
  // The direction may have any length except zero, which cannot be normalised.
  glm::vec3 d = glm::normalize(direction);
  glm::vec3 up{0, 1, 0};
  glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
  float c = glm::dot(up, d);
  // When the direction is parallel to y the cross product vanishes and normalising it would give
  // NaN. Straight up needs no turn and skips the block; straight down uses x as the axis of its
  // half turn. For (1, 0, 0), c is 0 and the axis is (0, 0, -1), so a quarter turn brings +y onto
  // +x.
  if (c < 0.9999f) {
    glm::vec3 axis = c > -0.9999f ? glm::normalize(glm::cross(up, d)) : glm::vec3(1, 0, 0);
    // Rounding can leave the dot product slightly outside -1 to 1, where acos returns NaN.
    m = glm::rotate(m, std::acos(std::clamp(c, -1.0f, 1.0f)), axis);
  }
  return glm::scale(m, scale);
}

void Add(CameraPass& pass, MeshKind mesh, Shading shading, const glm::mat4& model, glm::vec4 color,
         const char* text = nullptr) {
  MeshDraw& d = pass.meshes.emplace_back();
  d.mesh = mesh;
  d.shading = shading;
  d.model = model;
  d.color = color;
  // Null marks a mesh without text and leaves the field as MeshDraw set it up.
  if (text) d.text = text;
}

void ClosedTile(CameraPass& pass, glm::vec3 at) {
  Add(pass, MeshKind::BevelBox, Shading::Lit, Place(at + glm::vec3(0, 0.11f, 0), {0.94f, 0.42f, 0.94f}),
      Palette::kTileSide);
  // The cap is centred on the body's top, so half of its 0.10 height is sunk in and it ends at
  // 0.37. This is why flags and the figure stand at kTileTopY + 0.05.
  Add(pass, MeshKind::BevelBox, Shading::Lit, Place(at + glm::vec3(0, kTileTopY, 0), {0.80f, 0.10f, 0.80f}),
      Palette::kTileTop);
}

// A lower, darker slab broken in three, turned a quarter turn per tile so
// neighbours do not repeat.
void OpenedTile(CameraPass& pass, glm::vec3 at, int quarterTurns) {
  const float yaw = 1.5707963f * float(quarterTurns % 4);
  const glm::mat4 base = glm::rotate(glm::translate(glm::mat4(1.0f), at), yaw, {0, 1, 0});
  struct Piece {
    glm::vec3 offset, size;
    float yaw, shade;
  };
  // Each piece reaches down to -0.12, the top of the board frame, while the upper faces differ by
  // 0.01 and the shades by 7 percent, which makes the breaks visible.
  constexpr std::array<Piece, 3> pieces{{
      {{0.0f, -0.05f, -0.165f}, {0.93f, 0.14f, 0.60f}, 0.0f, 1.00f},
      {{-0.24f, -0.06f, 0.30f}, {0.44f, 0.12f, 0.31f}, 0.06f, 0.93f},
      {{0.235f, -0.055f, 0.305f}, {0.44f, 0.13f, 0.30f}, -0.04f, 1.07f},
  }};
  for (const Piece& p : pieces) {
    glm::vec4 color = glm::vec4(glm::vec3(Palette::kOpened) * p.shade, 1.0f);
    // Place sets the piece inside the tile, then base turns the whole set about the tile's centre,
    // so the pieces keep their arrangement in all four orientations.
    Add(pass, MeshKind::BevelBox, Shading::Lit, base * Place(p.offset, p.size, p.yaw), color);
  }
}

// n must be from 1 to 8, as n - 1 indexes both the digits and the colours; BuildBoard leaves out
// zero. The digit sits 0.04 above the highest slab piece so that it does not coincide with that
// surface.
void Number(CameraPass& pass, glm::vec3 at, int n) {
  static const std::array<const char*, 8> digits{"1", "2", "3", "4", "5", "6", "7", "8"};
  Add(pass, MeshKind::Text, Shading::Unlit, Place(at + glm::vec3(0, kSlabTopY + 0.04f, 0), {0.66f, 1.0f, 0.66f}),
      Palette::kNumbers[static_cast<size_t>(n - 1)], digits[static_cast<size_t>(n - 1)]);
}

// All offsets and sizes are multiplied by `size`, so the mine scales about its centre without
// changing shape.
void Mine(CameraPass& pass, glm::vec3 centre, float size) {
  Add(pass, MeshKind::Sphere, Shading::Lit, Place(centre, glm::vec3(0.52f * size)), Palette::kMine);
  const std::array<glm::vec3, 10> spikes{{{1, 0, 0},
                                          {-1, 0, 0},
                                          {0, 0, 1},
                                          {0, 0, -1},
                                          {0, 1, 0},
                                          {1, 1, 1},
                                          {-1, 1, 1},
                                          {1, 1, -1},
                                          {-1, 1, -1},
                                          {0, -1, 0}}};
  for (glm::vec3 d : spikes) {
    // The diagonal entries are about 1.73 long; normalising them makes all ten spikes stand out
    // equally far.
    glm::vec3 dir = glm::normalize(d);
    // With cones one unit high and centred on their origin, a spike spans 0.20 to 0.44 times size
    // from the centre. The body's radius is 0.26 times size, so the base of the spike stays buried
    // and no gap shows.
    Add(pass, MeshKind::Cone, Shading::Lit,
        PointAlong(centre + dir * 0.32f * size, dir, glm::vec3(0.15f, 0.24f, 0.15f) * size), Palette::kMineSpike);
  }
  Add(pass, MeshKind::Torus, Shading::Lit, Place(centre, glm::vec3(0.62f * size, 0.5f * size, 0.62f * size)),
      Palette::kMineBand);
  Add(pass, MeshKind::Sphere, Shading::Unlit,
      Place(centre + glm::vec3(-0.1f, 0.16f, 0.1f) * size, glm::vec3(0.09f * size)), Palette::kGlint);
}

void Explosion(CameraPass& pass, glm::vec3 at, float time) {
  // Swings between 0.94 and 1.06, with a cycle of 2π/9, about 0.7 seconds.
  float pulse = 1.0f + 0.06f * std::sin(time * 9.0f);
  glm::vec3 c = at + glm::vec3(0, 0.45f, 0);
  // The three shells share a centre, and their alpha rises from 0.30 to 0.9 as they get smaller,
  // so the glow is densest in the middle.
  Add(pass, MeshKind::Sphere, Shading::Emissive, Place(c, glm::vec3(1.7f * pulse)),
      glm::vec4(glm::vec3(Palette::kExplosionOuter), 0.30f));
  Add(pass, MeshKind::Sphere, Shading::Emissive, Place(c, glm::vec3(1.15f * pulse)),
      glm::vec4(glm::vec3(Palette::kExplosionFire), 0.55f));
  Add(pass, MeshKind::Sphere, Shading::Emissive, Place(c, glm::vec3(0.65f * pulse)),
      glm::vec4(glm::vec3(Palette::kExplosionCore), 0.9f));
  const std::array<glm::vec3, 6> sparks{{{0.9f, 0.5f, 0.2f},
                                         {-0.8f, 0.7f, -0.3f},
                                         {0.2f, 0.9f, -0.8f},
                                         {-0.3f, 0.4f, 0.9f},
                                         {0.7f, 1.1f, 0.6f},
                                         {-0.9f, 1.0f, 0.5f}}};
  // The distance factor stays between 0.994 and 1.006, so the sparks barely move while the shells
  // pulse.
  for (glm::vec3 s : sparks)
    Add(pass, MeshKind::Sphere, Shading::Emissive, Place(c + s * (0.9f + 0.1f * pulse), glm::vec3(0.16f)),
        glm::vec4(glm::vec3(Palette::kExplosionCore), 0.85f));
}

// `base` is the foot of the pole; the cylinder is centred on its origin and therefore raised by
// half the height.
void Flag(CameraPass& pass, glm::vec3 base, float height) {
  Add(pass, MeshKind::Cylinder, Shading::Lit, Place(base + glm::vec3(0, height * 0.5f, 0), {0.06f, height, 0.06f}),
      Palette::kPole);
  Add(pass, MeshKind::Sphere, Shading::Lit, Place(base + glm::vec3(0, height, 0), glm::vec3(0.09f)), Palette::kPole);
  // The cloth is 0.40 wide and centred 0.21 from the pole's axis, so its near edge ends inside the
  // pole even with the slight yaw.
  Add(pass, MeshKind::BevelBox, Shading::Lit,
      Place(base + glm::vec3(0.21f, height - 0.17f, 0), {0.40f, 0.30f, 0.05f}, -0.25f), Palette::kFlag);
}

void Figure(CameraPass& pass, glm::vec3 on) {
  // The feet rest on the closed tile's cap and are shifted left, which leaves room on the tile for
  // the pole.
  glm::vec3 feet = on + glm::vec3(-0.14f, kTileTopY + 0.05f, 0.08f);
  Add(pass, MeshKind::Cylinder, Shading::Lit, Place(feet + glm::vec3(0, 0.24f, 0), {0.36f, 0.44f, 0.36f}),
      Palette::kFigureBody);
  // A flattened sphere centred on the cylinder's upper end, 0.24 + 0.22 = 0.46, rounds off the
  // shoulders.
  Add(pass, MeshKind::Sphere, Shading::Lit, Place(feet + glm::vec3(0, 0.46f, 0), {0.36f, 0.24f, 0.36f}),
      Palette::kFigureBody);
  Add(pass, MeshKind::Sphere, Shading::Lit, Place(feet + glm::vec3(0, 0.74f, 0), glm::vec3(0.34f)),
      Palette::kFigureHead);
  Add(pass, MeshKind::Sphere, Shading::Lit, Place(feet + glm::vec3(0.2f, 0.45f, 0.02f), glm::vec3(0.12f)),
      Palette::kFigureHead);  // the hand on the pole
  // The pole stands at x = 0.27 and the hand reaches from 0.14 to 0.26, so it overlaps the pole's
  // 0.03 radius.
  Flag(pass, feet + glm::vec3(0.27f, 0.0f, 0.0f), 1.25f);
}

// Returns the kind of cell and, through `number`, its digit; `number` is 0 for everything that
// carries no digit.
Cell CellAt(int c, int r, int columns, int rows, int& number) {
  number = 0;
  // A fixed layout for the 7 x 11 board; larger boards repeat its pattern.
  static const std::array<const char*, 11> layout{"##..1##", "#.12F1#", "#.1#2..", "..1...3", "P.2.M2.", "..1..1.",
                                                  "##4#...", "#5#6...", "#7##8..", "###.X..", "#F###.."};
  // The remainders repeat the pattern in both directions: column 9, row 12 reads column 2 of row
  // 1, a '1'.
  const char ch = layout[static_cast<size_t>(r % 11)][static_cast<size_t>(c % 7)];
  (void)columns;
  (void)rows;
  switch (ch) {
    case '.': return Cell::Open;
    case 'F': return Cell::Flag;
    case 'P': return Cell::Figure;
    case 'M': return Cell::Mine;
    case 'X': return Cell::Explosion;
    case '#': return Cell::Closed;
    // Whatever is not a letter, dot or hash is taken as a digit, so the layout may hold just 1 to
    // 8 besides those; Number indexes its arrays with the result.
    default: number = ch - '0'; return Cell::Open;
  }
}

void BuildBoard(const DemoOptions& options, float time, CameraPass& pass) {
  Board board{options.columns, options.rows};
  // The frame reaches 0.3 beyond the outer tiles' cells on each side, the same margin Camera adds
  // to its half extents. Its top lies at -0.42 + 0.30 = -0.12.
  Add(pass, MeshKind::BevelBox, Shading::Lit,
      Place({0, -0.42f, 0}, {float(board.columns) + 0.6f, 0.6f, float(board.rows) + 0.6f}), Palette::kBoardFrame);
  for (int r = 0; r < board.rows; ++r)
    for (int c = 0; c < board.columns; ++c) {
      glm::vec3 at = board.Centre(c, r);
      int number = 0;
      Cell cell = CellAt(c, r, board.columns, board.rows, number);
      // One step right adds 3 and one step down adds 7, which is also 3 modulo 4, so direct
      // neighbours always differ by a quarter turn. Row 0 goes 0, 3, 2, 1.
      int turns = (r * 7 + c * 3) % 4;
      switch (cell) {
        case Cell::Closed: ClosedTile(pass, at); break;
        case Cell::Flag:
          ClosedTile(pass, at);
          Flag(pass, at + glm::vec3(-0.1f, kTileTopY + 0.05f, 0.05f), 0.85f);
          break;
        case Cell::Figure:
          ClosedTile(pass, at);
          Figure(pass, at);
          break;
        case Cell::Open:
          OpenedTile(pass, at, turns);
          if (number > 0) Number(pass, at, number);
          break;
        case Cell::Mine:
          OpenedTile(pass, at, turns);
          // At this height and scale the downward spike ends at about -0.05, below the slab's top
          // at 0.02, so the mine looks planted and not floating.
          Mine(pass, at + glm::vec3(0, 0.3f, 0), 0.8f);
          break;
        case Cell::Explosion:
          OpenedTile(pass, at, turns);
          Mine(pass, at + glm::vec3(0, 0.3f, 0), 0.7f);
          Explosion(pass, at, time);
          break;
      }
    }
}

UiDraw Panel(glm::vec4 rect, glm::vec4 color, float radius, float outline = 0.0f,
             glm::vec4 outlineColor = glm::vec4(0.0f)) {
  UiDraw d;
  d.kind = UiKind::Panel;
  d.rect = rect;
  d.color = color;
  d.cornerRadius = radius;
  d.outline = outline;
  d.outlineColor = outlineColor;
  return d;
}

UiDraw Label(glm::vec4 rect, const char* text, float size, glm::vec4 color, TextAlign align, bool bold) {
  UiDraw d;
  d.kind = UiKind::Text;
  d.rect = rect;
  d.text = text;
  d.fontSize = size;
  d.color = color;
  d.align = align;
  d.bold = bold;
  return d;
}

// Rectangles are x, y, width, height in pixels, with the origin at the bottom left and y upwards.
// Measures are written for a width of 1080 and multiplied by s; the height just moves things, so a
// taller screen widens the space between the bars. Entries are appended from back to front.
void BuildInterface(const DemoOptions& options, int width, int height, DrawList& out) {
  const float s = float(width) / 1080.0f;
  const float w = float(width), h = float(height);
  auto& ui = out.ui;

  // Top bar: mines left, progress ring, clock.
  glm::vec4 bar{24 * s, h - 24 * s - 168 * s, w - 48 * s, 168 * s};
  ui.push_back(Panel(bar, Palette::kPanel, 44 * s, 2 * s, Palette::kPanelOutline));
  const float labelY = bar.y + bar.w * 0.56f, valueY = bar.y + bar.w * 0.12f;
  ui.push_back(Label({bar.x + 56 * s, labelY, 300 * s, 56 * s}, "MINES", Type::kSmall * s, Palette::kTextDim,
                     TextAlign::Left, true));
  ui.push_back(Label({bar.x + 56 * s, valueY, 300 * s, 80 * s}, "10/10", Type::kHeading * s, Palette::kText,
                     TextAlign::Left, true));
  // Starting 356 before the bar's right edge with a width of 300 leaves a margin of 56, mirroring
  // the left labels.
  ui.push_back(Label({bar.x + bar.z - 356 * s, labelY, 300 * s, 56 * s}, "TIME", Type::kSmall * s, Palette::kTextDim,
                     TextAlign::Right, true));
  ui.push_back(Label({bar.x + bar.z - 356 * s, valueY, 300 * s, 80 * s}, "00:12:34", Type::kHeading * s, Palette::kText,
                     TextAlign::Right, true));
  UiDraw ring;
  ring.kind = UiKind::Ring;
  const float ringSize = 124 * s;
  ring.rect = {w * 0.5f - ringSize * 0.5f, bar.y + (bar.w - ringSize) * 0.5f, ringSize, ringSize};
  ring.color = Palette::kAccent;
  // Has to agree with the "60%" label below, which is fixed text.
  ring.fill = 0.6f;
  ring.ringThickness = 0.26f;
  ui.push_back(ring);
  ui.push_back(Label(ring.rect, "60%", Type::kSmall * s, Palette::kText, TextAlign::Center, true));

  // Bottom: the main button and the dig/flag toggle.
  glm::vec4 button{w * 0.5f - 280 * s, 72 * s, 560 * s, 144 * s};
  ui.push_back(Panel(button, Palette::kButton, 72 * s));
  ui.push_back(Label(button, "New game", Type::kButton * s, Palette::kButtonText, TextAlign::Center, true));
  glm::vec4 toggle{w - 72 * s - 144 * s, 72 * s, 144 * s, 144 * s};
  ui.push_back(Panel(toggle, Palette::kSecondaryButton, 72 * s, 2 * s, Palette::kPanelOutline));
  ui.push_back(Label(toggle, "\u2691", Type::kHeading * s, Palette::kFlag, TextAlign::Center, false));

  // Everything below belongs to the window and relies on render target 0, which BuildDemoScene
  // adds under the same option.
  if (!options.dialog) return;
  // The paused window: a frosted, blurred copy of the board behind it.
  glm::vec4 window{w * 0.5f - 420 * s, h * 0.5f - 330 * s, 840 * s, 660 * s};
  UiDraw backdrop;
  backdrop.kind = UiKind::Texture;
  // The copy is stretched over the whole screen and then clipped to the window, so what shows
  // inside lines up with the board outside.
  backdrop.rect = {0, 0, w, h};
  backdrop.renderTarget = 0;
  backdrop.blur = 24 * s;
  backdrop.clip = window;
  ui.push_back(backdrop);
  ui.push_back(Panel(window, Palette::kWindow, 48 * s, 2 * s, Hex(0xFFFFFF, 0.14f)));
  ui.push_back(Label({window.x, window.y + 470 * s, window.z, 120 * s}, "Paused", Type::kTitle * s, Palette::kText,
                     TextAlign::Center, true));
  ui.push_back(Label({window.x, window.y + 270 * s, window.z, 180 * s}, "Tap a tile to dig.\nHold it to plant a flag.",
                     Type::kBody * s, Palette::kTextDim, TextAlign::Center, false));
  glm::vec4 resume{window.x + window.z * 0.5f - 220 * s, window.y + 64 * s, 440 * s, 132 * s};
  ui.push_back(Panel(resume, Palette::kButton, 66 * s));
  ui.push_back(Label(resume, "Resume", Type::kButton * s, Palette::kButtonText, TextAlign::Center, true));
}

// Screen rectangle (pixels) the board must fit in: clear of the top bar and the buttons.
glm::vec4 BoardArea(int width, int height) {
  // Adds a gap of 40 to the button row (72 + 144) and to the top bar (24 + 168). At 1080 x 1920
  // the area is x 28, y 256, 1024 wide and 1432 high.
  const float s = float(width) / 1080.0f;
  const float bottom = 72 * s + 144 * s + 40 * s, top = float(height) - 24 * s - 168 * s - 40 * s;
  return {28 * s, bottom, float(width) - 56 * s, top - bottom};
}

// Returns a pass with its matrices and clear colour set and no meshes yet. The viewing angle is
// fixed; distance and aim are solved so that the board fills BoardArea in its tighter direction.
CameraPass Camera(const DemoOptions& options, int width, int height) {
  CameraPass pass;
  const float aspect = float(width) / float(std::max(height, 1));
  const float fov = glm::radians(34.0f);
  const float tilt = glm::radians(30.0f);  // from straight down, towards the player
  // A unit vector by construction, so `distance` is the true distance from eye to target.
  const glm::vec3 toEye{0.0f, std::cos(tilt), std::sin(tilt)};
  const float hx = 0.5f * float(options.columns) + 0.3f, hz = 0.5f * float(options.rows) + 0.3f;
  const glm::vec4 area = BoardArea(width, height);
  // Wanted bounds in normalised device coordinates.
  const glm::vec2 wantMin{area.x / float(width) * 2 - 1, area.y / float(height) * 2 - 1};
  const glm::vec2 wantMax{(area.x + area.z) / float(width) * 2 - 1, (area.y + area.w) / float(height) * 2 - 1};

  // Distance and aim found by a few rounds of measuring the board's projected corners.
  glm::vec3 target{0.0f};
  // Just a starting guess, about 38 units for the 7 x 11 board; the rounds below correct it.
  float distance = 2.0f * std::max(hx, hz) / std::tan(fov * 0.5f);
  const glm::mat4 projection = glm::perspective(fov, aspect, 0.5f, 200.0f);
  for (int round = 0; round < 24; ++round) {
    glm::vec3 eye = target + distance * toEye;
    glm::mat4 view = glm::lookAt(eye, target, {0, 0, -1});
    glm::vec2 lo{1e9f}, hi{-1e9f};
    // Measures the eight corners of a box from near the frame's underside to a little above the
    // closed tiles. Perspective makes the near edge look larger, so the extent has to be projected
    // and cannot be read off hx and hz.
    for (float x : {-hx, hx})
      for (float z : {-hz, hz})
        for (float y : {-0.7f, 0.45f}) {
          glm::vec4 clip = projection * view * glm::vec4(x, y, z, 1.0f);
          glm::vec2 ndc = glm::vec2(clip) / clip.w;
          lo = glm::min(lo, ndc);
          hi = glm::max(hi, ndc);
        }
    // The larger ratio wins, so the board fits in both directions. Above 1 means it is too big and
    // the camera backs off, by half the excess per round: 1.2 lengthens the distance by 1.1. At
    // exactly 1 the distance stays put.
    float grow = std::max((hi.x - lo.x) / (wantMax.x - wantMin.x), (hi.y - lo.y) / (wantMax.y - wantMin.y));
    distance *= 0.5f + 0.5f * grow;
    // Move the aim along the board so its middle lands in the middle of the wanted area.
    float offsetY = 0.5f * (wantMin.y + wantMax.y) - 0.5f * (lo.y + hi.y);
    // Up on the screen is -z, so aiming further towards +z lifts the board. distance * tan(fov /
    // 2) turns device units into world units at the target; with the tilt, each round closes
    // roughly three quarters of the gap. x needs no such step, because board and area are both
    // centred.
    target.z += offsetY * distance * std::tan(fov * 0.5f) * 0.9f;
  }
  pass.position = target + distance * toEye;
  pass.view = glm::lookAt(pass.position, target, {0, 0, -1});
  // The far plane now follows the distance found. It does not affect projected x and y, so the fit
  // still holds.
  pass.projection = glm::perspective(fov, aspect, 0.5f, distance * 3.0f);
  pass.clearColor = Palette::kBackground;
  return pass;
}

}  // namespace

void BuildDemoScene(const DemoOptions& options, int width, int height, float time, DrawList& out) {
  // The caller passes the same list every frame, so the previous frame's passes and interface have
  // to go first.
  out.Clear();
  out.lightDirection = glm::normalize(glm::vec3(-0.35f, -1.0f, -0.55f));
  out.lightColor = glm::vec3(1.0f, 0.97f, 0.92f);
  out.lightIntensity = options.lightIntensity;
  out.ambient = 0.42f;

  CameraPass main = Camera(options, width, height);
  BuildBoard(options, time, main);
  if (options.dialog) {
    // Half the screen's size is enough for an image that gets blurred; the lower bound of 1 keeps
    // the target from being empty on tiny screens.
    out.renderTargets.push_back({std::max(1, width / 2), std::max(1, height / 2), 24});
    // Copied after BuildBoard, so it holds all the meshes, and before `main` is moved from below.
    CameraPass copy = main;
    copy.renderTarget = 0;
    out.passes.push_back(std::move(copy));
  }
  // The screen pass goes last: the copy is then listed before the interface that samples it, and
  // main.cpp reads its mesh count from passes.back().
  out.passes.push_back(std::move(main));
  BuildInterface(options, width, height, out);
}

}  // namespace RenderDemo
