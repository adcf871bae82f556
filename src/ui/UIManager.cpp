/*
 * Ties the interface root to the game: OnCreate looks up the panels and widgets by name, and the
 * later methods work through those handles, skipping most widgets that were not found. Buttons and
 * keys ask PlayControl for a new state, while ChangePanel is the counterpart that leaves one panel
 * showing. Other interface components reach the game by climbing the hierarchy to this object
 * through GameOf. The flag gauge and the tile cursor are placed by projecting a tile's world
 * position through the main camera.
 */
#include "ui/UIManager.h"

#include <algorithm>
#include <cmath>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/draw/Render.h"
#include "status/GameStatus.h"
#include "ui/Format.h"
#include "ui/HelpPlayer.h"

namespace Orvel::MineSweeper {
namespace {
// Allows lookups to be chained: a missing parent simply gives a missing child.
Engine::GameObject* Child(Engine::GameObject* parent, const char* name) {
  return parent ? parent->FindChild(name) : nullptr;
}
Engine::Handle<Engine::GameObject> ObjectHandle(Engine::GameObject* object) {
  return Engine::Handle<Engine::GameObject>(object);
}
// How far the centre of the gauge's parent (the play panel, which the safe
// area moves) lies from the screen centre, in interface units. The gauge is
// anchored at that centre.
glm::vec2 CentreShift(const Engine::GameObject& gauge, const Engine::Canvas* canvas) {
  const Engine::Transform* parent = gauge.GetTransform().Parent();
  const auto* parentRect = parent ? parent->GetGameObject().GetComponent<Engine::RectTransform>() : nullptr;
  // Without a parent rectangle or a canvas the gauge is treated as centred on the screen.
  if (!parentRect || !canvas) return glm::vec2(0.0f);
  const Engine::Rect r = parentRect->ScreenRect();
  const Engine::ScreenInfo screen = Engine::World::Get().Screen();
  const glm::vec2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
  // A parent from y 0 with height 1820 on a screen 1920 pixels high has its centre at 910, 50
  // below the middle; at a scale factor of 2 that is a shift of -25 units.
  return (centre - glm::vec2(float(screen.width), float(screen.height)) * 0.5f) / canvas->ScaleFactor();
}
}  // namespace

std::string UIManager::MinesText(int minesLeft, int mines) {
  return fmt::format("{}/{}", TwoDigits(minesLeft), TwoDigits(mines));
}

// Widens the view as the screen gets taller for its width. A 1536 x 2048 screen gets 48 degrees,
// and 1080 x 1920 gets 48 + 0.444 * 16, about 55.1. A sideways 1920 x 1080 falls to about 35.7.
// The width is a divisor and must not be zero.
float UIManager::FieldOfViewFor(int width, int height) {
  const float h = static_cast<float>(height);
  const float w = static_cast<float>(width);
  return 48.0f + (h / w - 1.3333334f) * 16.0f;
}

void UIManager::OnCreate() {
  instance = Engine::Handle<UIManager>(this);
  Kivo::Core::UIManager<GameState>::OnCreate();
  Engine::GameObject& root = GetGameObject();

  titlePanel = ObjectHandle(root.FindChild("Title"));
  touchScreen = Engine::FindComponent<Engine::Button>(titlePanel.Get(), "TouchScreen");
  if (Engine::Button* touch = touchScreen.Get()) {
    touch->OnClick().Subscribe([this] { OnClickButtonTouchScreen(); });
    // Off until StartTitle has brought in the prompt, so an early tap does not start the game.
    touch->GetGameObject().SetActive(false);
  }
  startText = Engine::FindComponent<Engine::Text>(titlePanel.Get(), "Start");

  playPanel = ObjectHandle(root.FindChild("Play"));
  loadingScreen = ObjectHandle(root.FindChild("LoadingScreen"));
  if (loadingScreen) loadingScreen->SetActive(false);

  Engine::GameObject* setup = Child(playPanel.Get(), "Setup");
  setupButton = Engine::FindComponent<Engine::Button>(setup, "");
  if (Engine::Button* button = setupButton.Get()) button->OnClick().Subscribe([this] { OnClickButtonSetup(); });

  if (Engine::GameObject* mine = Child(playPanel.Get(), "Mine"))
    noMineText = Engine::Handle<Engine::Text>(mine->GetComponentInChildren<Engine::Text>(true));
  Engine::GameObject* playTime = Child(playPanel.Get(), "PlayTime");
  playTimeText = Engine::FindComponent<Engine::Text>(playTime, "Text");
  playBestRecord = ObjectHandle(Child(playTime, "BestRecord"));
  if (playBestRecord)
    playBestRecordText = Engine::Handle<Engine::Text>(playBestRecord->GetComponentInChildren<Engine::Text>(true));

  // Listed in the order of the MapSize values, because SetMapInfo uses the size as the index.
  const char* marks[] = {"TextEasy", "TextNormal", "TextHard"};
  for (int i = 0; i < 3; ++i) playMapSize[i] = ObjectHandle(Child(setup, marks[i]));

  flagInstall = ObjectHandle(Child(playPanel.Get(), "FlagInstall"));
  gaugeRing = Engine::FindComponent<Engine::Image>(flagInstall.Get(), "GaugeRing");
  tileCursor = ObjectHandle(Child(playPanel.Get(), "TileCursor"));

  resultPanel = ObjectHandle(root.FindChild("Result"));
  rankingButton = Engine::FindComponent<Engine::Button>(resultPanel.Get(), "ButtonRanking");
  if (Engine::Button* button = rankingButton.Get()) button->OnClick().Subscribe([this] { OnClickButtonRanking(); });

  settingPanel = ObjectHandle(root.FindChild("Setting"));
  rankingPanel = ObjectHandle(root.FindChild("Ranking"));
  achievementPanel = ObjectHandle(root.FindChild("Achievement"));
  helpPanel = ObjectHandle(root.FindChild("Help"));

  SetCameraFOV();
}

// Null for a panel that the scene lacks as well as for a value outside the listed states.
Engine::GameObject* UIManager::Panel(GameState state) const {
  switch (state) {
    case GameState::Title: return titlePanel.Get();
    case GameState::Play: return playPanel.Get();
    case GameState::Setting: return settingPanel.Get();
    case GameState::Result: return resultPanel.Get();
    case GameState::Help: return helpPanel.Get();
    case GameState::Ranking: return rankingPanel.Get();
    case GameState::Achievement: return achievementPanel.Get();
  }
  return nullptr;
}

// Starts at the object itself and walks up through its parents; the nearest UIManager decides
// which game is meant. An object outside any interface gets null, which the callers have to
// expect.
PlayControl* GameOf(const Engine::GameObject& object) {
  for (const Engine::Transform* t = &object.GetTransform(); t; t = t->Parent())
    if (const UIManager* ui = t->GetGameObject().GetComponent<UIManager>()) return ui->Play();
  return nullptr;
}

GameStatus* StatusOf(const Engine::GameObject& object) {
  PlayControl* game = GameOf(object);
  return game ? game->PlayStatus() : nullptr;
}

void PlayEffect(const Engine::GameObject& object, const FXName& fx) {
  if (PlayControl* game = GameOf(object)) game->PlayEffect(fx);
}

void UIManager::ChangePanel(GameState gameState) {
  // The requested panel is switched off too, so asking for the one already showing hides it and
  // shows it again.
  for (auto* panel :
       {&titlePanel, &playPanel, &resultPanel, &settingPanel, &rankingPanel, &achievementPanel, &helpPanel})
    if (Engine::GameObject* p = panel->Get()) p->SetActive(false);

  switch (gameState) {
    case GameState::Title:
      titlePanel->SetActive(true);
      StartTitle();
      break;
    case GameState::Play: playPanel->SetActive(true); break;
    case GameState::Setting: settingPanel->SetActive(true); break;
    case GameState::Result: resultPanel->SetActive(true); break;
    case GameState::Help:
      helpPanel->SetActive(true);
      if (HelpPlayer* help = helpPanel->GetComponent<HelpPlayer>()) help->StartPlayer();
      break;
    case GameState::Ranking: rankingPanel->SetActive(true); break;
    case GameState::Achievement: achievementPanel->SetActive(true); break;
    default: break;
  }
}

// Brings in the title prompt. Normally the text fades in from transparent, and only the end of the
// fade enables the touch button and starts the blinking. With reduced motion the text and the
// button are there at once and no blinking starts.
void UIManager::StartTitle() {
  Engine::Text* text = startText.Get();
  if (!text) return;
  glm::vec4 color = text->Color();
  if (Engine::Application::ReducedMotion()) {  // the prompt shows at once and stays
    color.a = 1.0f;
    text->SetColor(color);
    // An earlier blink may have left the prompt switched off.
    text->GetGameObject().SetActive(true);
    if (Engine::Button* touch = touchScreen.Get()) touch->GetGameObject().SetActive(true);
    return;
  }
  color.a = 0.0f;
  text->SetColor(color);
  Engine::Tweens().FadeText(*text, 1.0f, 1.5f).SetEase(Engine::Ease::CubicOut).OnComplete([this] {
    if (Engine::Button* touch = touchScreen.Get()) touch->GetGameObject().SetActive(true);
    StartRoutine("BlinkStartText", BlinkStartText(0.5f));
  });
}

Engine::Routine UIManager::BlinkStartText(float delay) {
  // The loop has no exit of its own: it runs until the routine is stopped by name. With a delay of
  // 0.5 the prompt is shown for half a second and hidden for the next.
  for (;;) {
    co_await Engine::WaitForSeconds{delay};
    if (Engine::Text* text = startText.Get()) {
      Engine::GameObject& prompt = text->GetGameObject();
      // Asked for less motion while it blinked: it stays shown.
      prompt.SetActive(Engine::Application::ReducedMotion() || !prompt.ActiveSelf());
    }
  }
}

void UIManager::OnClickButtonTouchScreen() {
  // The name has to match the one given in StartTitle, or the blinking would go on after the title
  // is left.
  StopRoutine("BlinkStartText");
  PlayEffect(GetGameObject(), FXName::TitleStart);
  if (play) play->GoTo(GameState::Play);
}

void UIManager::OnClickButtonSetup() {
  PlayEffect(GetGameObject(), FXName::Toggle);
  if (play) play->GoTo(GameState::Setting);
}

// Needs no OpenFrom call: a ranking panel that was told nothing closes back to the result panel,
// where this button sits.
void UIManager::OnClickButtonRanking() {
  PlayEffect(GetGameObject(), FXName::Button);
  if (play) play->GoTo(GameState::Ranking);
}

void UIManager::SetCameraFOV() {
  Engine::Camera* camera = Engine::Camera::Main();
  if (!camera) return;
  const Engine::ScreenInfo screen = Engine::World::Get().Screen();
  camera->SetFieldOfView(FieldOfViewFor(screen.width, screen.height));
}

void UIManager::RefreshSafeArea() {
  const Engine::ScreenInfo screen = Engine::World::Get().Screen();
  lastSafeArea = screen.safeArea;
  // The panels' top edges go below the cut-out, in interface units.
  const Engine::Canvas* canvas = GetGameObject().GetComponent<Engine::Canvas>();
  // A cut-out of 120 pixels at a scale factor of 2 moves the top edges down by 60 units. Without a
  // canvas, pixels count as units.
  const float top = TopInset(screen) / (canvas ? canvas->ScaleFactor() : 1.0f);
  for (auto* panel : {&titlePanel, &playPanel, &resultPanel, &settingPanel, &rankingPanel}) {
    if (Engine::GameObject* p = panel->Get())
      if (auto* rect = p->GetComponent<Engine::RectTransform>()) rect->SetOffsetMax({0.0f, -top});
  }
  // The field of view follows the screen's shape, as when a page opened sideways is turned upright.
  SetCameraFOV();
}

// On a screen 2400 high, a safe area from y 60 with height 2220 ends at 2280, which leaves an
// inset of 120. An area that reaches past the top edge gives 0, not a negative inset.
float UIManager::TopInset(const Engine::ScreenInfo& screen) {
  // The safe area's origin is the bottom left, so its y is the bottom inset.
  return std::max(0.0f, float(screen.height) - (screen.safeArea.y + screen.safeArea.height));
}

void UIManager::SetNoPredictMines(int value) {
  noPredictMines = value;
  // The total is read from the board at each call and shown as 0 while no board is on the table,
  // so this has to be called again once a board is there.
  const std::optional<BoardCount> board = play ? play->BoardOnTable() : std::nullopt;
  if (Engine::Text* text = noMineText.Get()) text->SetText(MinesText(value, board ? board->mines : 0));
}

void UIManager::UpdatePlayTime(float playTime) {
  if (Engine::Text* text = playTimeText.Get()) text->SetText(TimeText(playTime));
}

void UIManager::SetMapInfo(MapSize mapSize) {
  // All marks go off first, so a value that is no board size leaves none of them lit.
  for (auto& mark : playMapSize)
    if (mark) mark->SetActive(false);
  // The size becomes an array index, so it is checked before the cast.
  if (IsBoardSize(mapSize))
    if (Engine::GameObject* mark = playMapSize[static_cast<int>(mapSize)].Get()) mark->SetActive(true);
  GameStatus* status = play ? play->PlayStatus() : nullptr;
  if (!status) return;
  const GameStatus::MapRecord record = status->GetMapRecord(mapSize);
  // A negative best time means there is none to show, which hides the label; a time of exactly
  // zero still counts as a record.
  if (playBestRecord) playBestRecord->SetActive(!(record.bestPlayTime < 0.0f));
  if (Engine::Text* text = playBestRecordText.Get()) text->SetText(TimeText(record.bestPlayTime));
}

void UIManager::SetActiveLoadingScreen(bool tf) {
  if (loadingScreen) loadingScreen->SetActive(tf);
}

void UIManager::ShowInstallFlag(glm::vec3 tileWorldPosition, bool installed) {
  Engine::GameObject* gauge = flagInstall.Get();
  // Without a main camera there is no place to show the gauge, and it is left as it was.
  if (!gauge || !PlaceOver(*gauge, tileWorldPosition)) return;
  gauge->SetActive(true);
  // Kept for UpdateInstallFlag, which gets only the progress and has to know which way the ring
  // runs.
  flagInstalled = installed;
  if (Engine::Image* ring = gaugeRing.Get()) ring->SetFillAmount(installed ? 1.0f : 0.0f);
  Engine::Transform* t = &gauge->GetTransform();
  // Set to zero before the tween starts, so the gauge pops up from nothing each time, even if it
  // was already showing.
  t->SetLocalScale(glm::vec3(0.0f));
  Engine::Tweens().To(
      *gauge, [t] { return t->LocalScale(); }, [t](glm::vec3 s) { t->SetLocalScale(s); }, glm::vec3(1.0f), 0.1f);
}

// False means only that there is no main camera. A widget without a RectTransform is not moved,
// yet the result is true.
bool UIManager::PlaceOver(Engine::GameObject& widget, glm::vec3 worldPosition) const {
  Engine::Camera* camera = Engine::Camera::Main();
  if (!camera) return false;
  const glm::vec3 viewport = camera->WorldToViewportPoint(worldPosition);
  const Engine::Canvas* canvas = GetGameObject().GetComponent<Engine::Canvas>();
  const glm::vec2 size = canvas ? canvas->Size() : glm::vec2(1080.0f, 1920.0f);
  // Turns the viewport's 0 to 1 range into units from the screen centre: on a 1080 x 1920 canvas,
  // viewport (0.75, 0.5) gives 810 - 540 = 270 across and 0 up. The shift is then taken off
  // because the widget is anchored to its panel's centre, not the screen's.
  const glm::vec2 fromScreenCentre{viewport.x * size.x - size.x * 0.5f, viewport.y * size.y - size.y * 0.5f};
  if (auto* rect = widget.GetComponent<Engine::RectTransform>())
    rect->SetAnchoredPosition(fromScreenCentre - CentreShift(widget, canvas));
  return true;
}

void UIManager::ShowTileCursor(glm::vec3 tileWorldPosition, float tileWidth) {
  Engine::GameObject* cursor = tileCursor.Get();
  Engine::Camera* camera = Engine::Camera::Main();
  const Engine::Canvas* canvas = GetGameObject().GetComponent<Engine::Canvas>();
  // PlaceOver is tested last, so the cursor moves only when everything else it needs is there.
  if (!cursor || !camera || !canvas || !PlaceOver(*cursor, tileWorldPosition)) return;
  // As wide as the tile looks from the camera, in interface units.
  const glm::vec3 half{tileWidth * 0.5f, 0.0f, 0.0f};
  const glm::vec3 left = camera->WorldToViewportPoint(tileWorldPosition - half);
  const glm::vec3 right = camera->WorldToViewportPoint(tileWorldPosition + half);
  // Edges seen at 0.40 and 0.50 on a canvas 1080 wide are 108 units apart; the factor 1.12 makes
  // that about 121, so the cursor stands out a little around the tile.
  const float width = std::abs(right.x - left.x) * canvas->Size().x * 1.12f;
  if (auto* rect = cursor->GetComponent<Engine::RectTransform>()) rect->SetSizeDelta({width, width});
  // Shown after it has been placed and sized, so it does not appear first at the previous tile.
  cursor->SetActive(true);
}

void UIManager::HideTileCursor() {
  if (tileCursor) tileCursor->SetActive(false);
}

void UIManager::OnUpdate() {
  Kivo::Core::UIManager<GameState>::OnUpdate();
  Engine::World& world = Engine::World::Get();
  if (world.KeysPressed().empty()) return;
  // Read once, before any key acts. Escape during play moves on to the settings, and a fresh read
  // in the loop below could close them again with the same press.
  const GameState state = play ? play->CurrentState() : GameState::Title;
  if (world.KeyPressed(Engine::Key::Escape)) {
    world.TakeKey(Engine::Key::Escape);
    // Escape opens the settings from the board and closes whichever window is up.
    const std::pair<GameState, const char*> closes[] = {{GameState::Setting, "Setting/ButtonClose"},
                                                        {GameState::Ranking, "Ranking/CloseButton"},
                                                        {GameState::Achievement, "Achievement/CloseButton"},
                                                        {GameState::Help, "Help/CloseButton"}};
    if (state == GameState::Play && playPanel && playPanel->ActiveInHierarchy()) OnClickButtonSetup();
    // Presses the window's own button instead of changing the state here, so the key does what a
    // tap does, including the settings window's choice between the old board and a new one. A
    // hidden or disabled button leaves the key without effect.
    for (const auto& [when, path] : closes)
      if (state == when)
        if (auto* close = Engine::FindComponent<Engine::Button>(&GetGameObject(), path);
            close && close->IsActiveAndEnabled())
          close->Press();
  }
  const bool go = world.KeyPressed(Engine::Key::Enter) || world.KeyPressed(Engine::Key::Space);
  // The touch button is active only once the prompt has come in, so the keys cannot skip the fade
  // either.
  if (go && state == GameState::Title && touchScreen && touchScreen->IsActiveAndEnabled()) {
    world.TakeKey(Engine::Key::Enter);
    world.TakeKey(Engine::Key::Space);
    OnClickButtonTouchScreen();
  }
}

void UIManager::UpdateInstallFlag(float fillAmount) {
  // The ring fills up for a flag being set and drains for one already installed: a progress of
  // 0.25 shows 0.25 or 0.75. This continues from the empty or full ring that ShowInstallFlag
  // starts with.
  if (Engine::Image* ring = gaugeRing.Get()) ring->SetFillAmount(flagInstalled ? 1.0f - fillAmount : fillAmount);
}

void UIManager::HideInstallFlag() {
  if (flagInstall) flagInstall->SetActive(false);
}

}  // namespace Orvel::MineSweeper
