/*
 * Places interface rectangles on the screen, finds the widget under a point, and turns pointer and
 * keyboard input into clicks and toggle changes. A rectangle asks its parent for a space, places
 * itself there by its anchors, and keeps the result until the picture's revision or the screen
 * size changes, so a setter that affects layout has to mark the picture. Hit tests walk the
 * canvases back to front over those rectangles. Keyboard focus relies on the same hit test, so
 * both inputs agree on what is covered. Within a frame, pointer events are handled before keys.
 */
#include "engine/Widgets.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

#include "engine/Application.h"
#include "engine/FieldReader.h"
#include "engine/GameObject.h"
#include "engine/World.h"

namespace Engine {
namespace {
// The anchors pick a box inside the parent, sizeDelta grows it, and the pivot is the point the
// offset moves. For a 1000x500 parent at 0,0 with anchors and pivot at 0.5, offset (10, 0) and
// sizeDelta (100, 50), the pivot lands on (510, 250) and the corner on (460, 225). With anchors 0
// to 1 and a sizeDelta of -20, the width is 980.
Rect Place(const Rect& parent, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot, glm::vec2 anchored,
           glm::vec2 sizeDelta) {
  const glm::vec2 pMin{parent.x, parent.y};
  const glm::vec2 pSize{parent.width, parent.height};
  const glm::vec2 aMin = pMin + anchorMin * pSize;
  const glm::vec2 aMax = pMin + anchorMax * pSize;
  const glm::vec2 size = (aMax - aMin) + sizeDelta;
  const glm::vec2 pivotPos = aMin + (aMax - aMin) * pivot + anchored;
  const glm::vec2 min = pivotPos - size * pivot;
  return {min.x, min.y, size.x, size.y};
}

LayoutSpace ScreenSpace(const ScreenInfo& screen) {
  return {{0, 0, float(screen.width), float(screen.height)}, glm::vec2(1.0f), glm::vec2(0.0f)};
}

LayoutSpace CanvasSpace(const Canvas& canvas) {
  const glm::vec2 size = canvas.Size();
  return {{0, 0, size.x, size.y}, glm::vec2(canvas.ScaleFactor()), glm::vec2(0.0f)};
}

// The space in which `go`'s children lay themselves out.
LayoutSpace ChildSpace(const GameObject& go) {
  // A canvas starts a fresh space from the screen, whatever its ancestors do.
  if (const Canvas* canvas = go.GetComponent<Canvas>()) return CanvasSpace(*canvas);
  const RectTransform* rt = go.GetComponent<RectTransform>();
  // An object without a rectangle is passed over, its own scale included, and the climb ends at
  // the screen.
  if (!rt) {
    const Transform* parent = go.GetTransform().Parent();
    return parent ? ChildSpace(parent->GetGameObject()) : ScreenSpace(World::Get().Screen());
  }
  // Space() resolves the parent's placement first, so the recursion climbs through cached results.
  const LayoutSpace& own = rt->Space();
  const glm::vec2 pivotPt =
      glm::vec2(own.rect.x, own.rect.y) + glm::vec2(own.rect.width, own.rect.height) * rt->Pivot();
  const glm::vec2 s = glm::vec2(go.GetTransform().LocalScale());
  LayoutSpace child;
  child.rect = own.rect;
  child.scale = own.scale * s;
  // Keeps the pivot on the same pixel while the children shrink or grow about it. With the pivot
  // at 50, own scale 2 and s 0.5, the offset is 2 * (50 - 25) = 50 and the child scale 1, so 50
  // still maps to 100.
  child.offset = own.offset + own.scale * (pivotPt - pivotPt * s);
  return child;
}
}  // namespace

float Canvas::ScaleFactor() const {
  const ScreenInfo screen = World::Get().Screen();
  // Blending logarithms makes doubling one side cancel halving the other: at 2160x960 against
  // 1080x1920 the logs are 1 and -1, and a match of 0.5 gives a factor of 1, where a plain average
  // would give 1.25. The floor of 1 pixel keeps a zero-sized screen away from log2(0).
  const float logW = std::log2(std::max(1.0f, float(screen.width)) / reference_.x);
  const float logH = std::log2(std::max(1.0f, float(screen.height)) / reference_.y);
  return std::exp2(logW + (logH - logW) * match_);
}

glm::vec2 Canvas::Size() const {
  const ScreenInfo screen = World::Get().Screen();
  return glm::vec2(float(screen.width), float(screen.height)) / ScaleFactor();
}

void Canvas::ReadFields(FieldReader& f) {
  f.Vec2("referenceResolution", reference_);
  f.Float("match", match_);
  f.Int("sortOrder", sortOrder_);
  // Either would make the scale factor infinite or meaningless.
  if (reference_.x <= 0.0f || reference_.y <= 0.0f)
    f.Fail("referenceResolution", "expected a positive width and height");
  if (match_ < 0.0f || match_ > 1.0f) f.Fail("match", "expected a number from 0 to 1");
}

glm::vec2 RectTransform::OffsetMin() const { return anchoredPosition_ - sizeDelta_ * pivot_; }
glm::vec2 RectTransform::OffsetMax() const { return anchoredPosition_ + sizeDelta_ * (glm::vec2(1.0f) - pivot_); }

void RectTransform::SetOffsetMin(glm::vec2 v) {
  // Taken before either field changes, as OffsetMin() is computed from both. The far corner stays
  // put: with pivot 0.5, size 100 and position 0, setting -30 gives delta 20, size 80 and position
  // 10, so the corners are -30 and 50.
  const glm::vec2 delta = v - OffsetMin();
  SetMarked(sizeDelta_, sizeDelta_ - delta);
  SetMarked(anchoredPosition_, anchoredPosition_ + delta * (glm::vec2(1.0f) - pivot_));
}

void RectTransform::SetOffsetMax(glm::vec2 v) {
  // The mirror case: the size grows by delta and the position by delta * pivot, which leaves
  // OffsetMin() unchanged.
  const glm::vec2 delta = v - OffsetMax();
  SetMarked(sizeDelta_, sizeDelta_ + delta);
  SetMarked(anchoredPosition_, anchoredPosition_ + delta * pivot_);
}

const RectTransform::Placement& RectTransform::Placed() const {
  // Every change a rectangle depends on (a pose, an anchor, a parent, activity)
  // moves the picture's revision; the screen's size is the one input outside it.
  const ScreenInfo screen = World::Get().Screen();
  const uint64_t revision = PictureRevision();
  if (placed_.revision == revision && placed_.screenWidth == screen.width && placed_.screenHeight == screen.height)
    return placed_;
  const GameObject& go = GetGameObject();
  const Transform* parent = go.GetTransform().Parent();
  LayoutSpace space = parent ? ChildSpace(parent->GetGameObject()) : ScreenSpace(screen);
  // A canvas on the same object takes the whole canvas area, so this rectangle's anchors, position
  // and size are ignored; its pivot and scale still count below.
  if (const Canvas* canvas = go.GetComponent<Canvas>()) space = CanvasSpace(*canvas);
  else space.rect = Place(space.rect, anchorMin_, anchorMax_, pivot_, anchoredPosition_, sizeDelta_);

  const glm::vec2 min{space.rect.x, space.rect.y};
  const glm::vec2 size{space.rect.width, space.rect.height};
  const glm::vec2 pivotPt = min + size * pivot_;
  const glm::vec2 s = glm::vec2(go.GetTransform().LocalScale());
  // Scaling about the pivot comes first, in local units, and the mapping to pixels after it. A
  // rectangle from 0 to 100 with pivot 0.5 and s 2 starts at 50 + (0 - 50) * 2 = -50.
  const glm::vec2 screenMin = (pivotPt + (min - pivotPt) * s) * space.scale + space.offset;
  const glm::vec2 screenSize = size * s * space.scale;
  // The stored space leaves out this object's own scale, because ChildSpace multiplies it in for
  // the children; storing it scaled would apply it twice.
  placed_ = {space, {screenMin.x, screenMin.y, screenSize.x, screenSize.y}, revision, screen.width, screen.height};
  return placed_;
}

const LayoutSpace& RectTransform::Space() const { return Placed().space; }

Rect RectTransform::LocalRect() const { return Space().rect; }

glm::vec2 RectTransform::Size() const {
  const Rect r = LocalRect();
  return {r.width, r.height};
}

Rect RectTransform::ScreenRect() const { return Placed().screen; }

Canvas* RectTransform::GetCanvas() const {
  // The search begins at this object, so a canvas's own rectangle answers with that canvas.
  for (const Transform* t = &GetTransform(); t; t = t->Parent())
    if (Canvas* c = t->GetGameObject().GetComponent<Canvas>()) return c;
  return nullptr;
}

void RectTransform::ReadFields(FieldReader& f) {
  f.Vec2("anchorMin", anchorMin_);
  f.Vec2("anchorMax", anchorMax_);
  f.Vec2("pivot", pivot_);
  f.Vec2("anchoredPosition", anchoredPosition_);
  f.Vec2("sizeDelta", sizeDelta_);
  // Stretch helpers: "offsetMin"/"offsetMax" as for an anchored rectangle.
  if (f.Raw("offsetMin")) {
    // The setters compute from the pivot, position and size, so these must have been read already.
    // Each setter holds the opposite corner, so the two can run in either order: offsets 10 and
    // -10 give a sizeDelta of -20.
    glm::vec2 v{0.0f};
    f.Vec2("offsetMin", v);
    SetOffsetMin(v);
  }
  if (f.Raw("offsetMax")) {
    glm::vec2 v{0.0f};
    f.Vec2("offsetMax", v);
    SetOffsetMax(v);
  }
  placed_.revision = 0;  // fields read in place, not through the marking setters
}

void Graphic::ReadFields(FieldReader& f) {
  f.Color("color", color_);
  f.Bool("raycastTarget", raycastTarget_);
}

void Image::SetFillAmount(float v) { SetMarked(fill_, std::clamp(v, 0.0f, 1.0f)); }

void Image::ReadFields(FieldReader& f) {
  Graphic::ReadFields(f);
  // The names must stay in the order of the enumerators, because the number read is cast straight
  // back to the enum.
  int shape = static_cast<int>(shape_);
  f.Enum("shape", shape, {"Panel", "Ring"});
  shape_ = static_cast<Shape>(shape);
  // Read into a local first so that the setter clamps it; a stored 1.5 becomes 1.
  float fill = fill_;
  f.Float("fillAmount", fill);
  SetFillAmount(fill);
  f.Float("cornerRadius", cornerRadius_);
  f.Float("outline", outline_);
  f.Color("outlineColor", outlineColor_);
  f.Float("ringThickness", ringThickness_);
  f.MaterialRef("material", material_);
}

void Text::ReadFields(FieldReader& f) {
  Graphic::ReadFields(f);
  f.String("text", text_);
  f.Float("fontSize", fontSize_);
  int align = static_cast<int>(align_);
  f.Enum("align", align, {"Left", "Center", "Right"});
  align_ = static_cast<TextAlign>(align);
  f.Bool("bold", bold_);
}

void Selectable::ReadFields(FieldReader& f) {
  f.Bool("interactable", interactable_);
  f.String("accessibleName", accessibleName_);
}

void Button::Press() {
  // Code subscribers run before the scene's links, and a link whose target is gone is skipped.
  onClick_.Invoke();
  for (auto& c : links_)
    if (Component* target = c.target.Get()) c.method(*target, c.arg);
}

void Button::ReadFields(FieldReader& f) {
  Selectable::ReadFields(f);
  f.EventLinks("onClick", links_);
}

void Toggle::OnCreate() {
  // Apply() returns early when the state is unchanged, so the mark's first state has to be set
  // here.
  if (GameObject* mark = checkmark_.Get()) mark->SetActive(isOn_);
}

void Toggle::SetIsOn(bool on) { Apply(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Apply(on, false); }

void Toggle::Apply(bool on, bool notify) {
  // Stops repeated notifications, and a handler that sets the same value again ends here.
  if (on == isOn_) return;
  // Set before anyone is told, so handlers of the toggles the group switches off already see this
  // one on.
  isOn_ = on;
  if (GameObject* mark = checkmark_.Get()) mark->SetActive(on);
  // Switching the others off runs their handlers, which may destroy this toggle; the handle shows
  // whether members may still be touched. Without notify only this toggle is silent, as the
  // group's others still report their change.
  Handle<Toggle> self(this);
  if (on)
    if (ToggleGroup* group = group_.Get()) group->NotifyOn(*this);
  if (!notify || !self) return;
  onValueChanged_.Invoke(on);
  for (auto& c : links_) {
    Component* target = c.target.Get();
    if (!target) continue;
    if (c.hasArg) {
      if (on) c.method(*target, c.arg);
    } else {
      c.method(*target, on ? 1 : 0);
    }
  }
}

void Toggle::Press() {
  // Only a press is refused here; SetIsOn(false) still works, and the group relies on that to
  // switch members off.
  if (isOn_ && group_ && !group_->AllowSwitchOff()) return;
  SetIsOn(!isOn_);
}

void Toggle::ReadFields(FieldReader& f) {
  Selectable::ReadFields(f);
  // Read without Apply(), so loading neither notifies nor makes the group switch other members
  // off.
  f.Bool("isOn", isOn_);
  f.ComponentOn<ToggleGroup>("group", group_);
  f.Object("checkmark", checkmark_);
  f.EventLinks("onValueChanged", links_);
}

void ToggleGroup::NotifyOn(Toggle& on) {
  // Members may sit anywhere in the group's scene, not only under its object.
  std::vector<Handle<Toggle>> members;
  // Members are gathered as handles before any is switched, since their handlers may destroy
  // toggles or change the tree.
  auto collect = [&](const GameObject& tree) {
    for (Toggle* t : tree.GetComponentsInChildren<Toggle>(true))
      if (t != &on && t->Group() == this) members.emplace_back(t);
  };
  if (const Scene* scene = GetGameObject().GetScene()) {
    for (size_t i = 0; i < scene->RootCount(); ++i) collect(scene->GetRoot(i));
  } else {
    collect(GetGameObject());
  }
  for (auto& t : members)
    if (t && t->IsOn()) t->SetIsOn(false);
}

void ToggleGroup::ReadFields(FieldReader& f) { f.Bool("allowSwitchOff", allowSwitchOff_); }

std::vector<GameObject*> CanvasesInOrder(World& world) {
  std::vector<Canvas*> found;
  world.ForEachScene([&](Scene& s) {
    for (size_t i = 0; i < s.RootCount(); ++i) {
      GameObject& root = s.GetRoot(i);
      if (!root.ActiveInHierarchy()) continue;
      for (Canvas* c : root.GetComponentsInChildren<Canvas>())
        if (c->IsActiveAndEnabled()) found.push_back(c);
    }
  });
  return CanvasesInOrder(std::move(found));
}

std::vector<GameObject*> CanvasesInOrder(std::vector<Canvas*> found) {
  // The stable sort keeps the scenes' order among equals: orders 0, 5, 0 for A, B, C give A, C, B.
  std::stable_sort(found.begin(), found.end(), [](Canvas* a, Canvas* b) { return a->SortOrder() < b->SortOrder(); });
  std::vector<GameObject*> ordered;
  ordered.reserve(found.size());
  for (Canvas* c : found) ordered.push_back(&c->GetGameObject());
  return ordered;
}

Selectable* EventSystem::WidgetAt(glm::vec2 point) const {
  // The topmost raycast target under the point decides; the press goes to
  // the nearest selectable at or above it, so a panel over a button blocks it.
  GameObject* top = nullptr;
  // Parents are visited before children and siblings in order, so the last match is the one on
  // top.
  std::function<void(GameObject&)> visit = [&](GameObject& go) {
    if (!go.ActiveSelf()) return;
    const Graphic* g = go.GetComponent<Graphic>();
    const Selectable* sel = go.GetComponent<Selectable>();
    const RectTransform* rt = go.GetComponent<RectTransform>();
    // An enabled selectable catches the point even without a graphic of its own.
    if (rt && ((g && g->IsActiveAndEnabled() && g->RaycastTarget()) || (sel && sel->IsActiveAndEnabled()))) {
      const Rect r = rt->ScreenRect();
      if (point.x >= r.x && point.x <= r.x + r.width && point.y >= r.y && point.y <= r.y + r.height) top = &go;
    }
    Transform& t = go.GetTransform();
    for (size_t i = 0; i < t.ChildCount(); ++i) visit(t.GetChild(i).GetGameObject());
  };
  for (GameObject* canvas : CanvasesInOrder(World::Get())) visit(*canvas);
  // The first selectable on the way up decides even when disabled: the result is then null and no
  // outer selectable is tried.
  for (Transform* t = top ? &top->GetTransform() : nullptr; t; t = t->Parent()) {
    if (Selectable* s = t->GetGameObject().GetComponent<Selectable>())
      return s->IsActiveAndEnabled() && s->Interactable() ? s : nullptr;
  }
  return nullptr;
}

void EventSystem::SetPressed(Selectable* pressed, bool inside) {
  // Moves come often; without this check each one would force a redraw.
  if (pressed_.Get() == pressed && pressedInside_ == inside) return;
  pressed_ = Handle<Selectable>(pressed);
  pressedInside_ = inside;
  MarkPictureChanged();  // the control's pressed look comes and goes
}

bool EventSystem::CanFocus(Selectable& widget) const {
  if (!widget.IsActiveAndEnabled() || !widget.Interactable()) return false;
  const RectTransform* rt = widget.GetGameObject().GetComponent<RectTransform>();
  if (!rt) return false;
  const Rect r = rt->ScreenRect();
  // Tests the centre, so a 80x40 widget at (100, 200) is probed at (140, 220). A label or icon
  // inside the widget does no harm, because the hit test climbs from it to the widget.
  return WidgetAt({r.x + r.width * 0.5f, r.y + r.height * 0.5f}) == &widget;
}

std::vector<Selectable*> EventSystem::Reachable() const {
  std::vector<Selectable*> out;
  for (GameObject* canvas : CanvasesInOrder(World::Get()))
    for (Selectable* widget : canvas->GetComponentsInChildren<Selectable>())
      if (CanFocus(*widget)) out.push_back(widget);
  return out;
}

Selectable* EventSystem::Focused() const {
  Selectable* widget = focused_.Get();
  // Checked again on each call, since a widget can be covered or disabled while it holds the
  // focus.
  return widget && CanFocus(*widget) ? widget : nullptr;
}

// What a screen reader hears of a widget: its name, or its first label with
// a word or a figure in it (a tick or a gear alone says nothing), and what it is.
static std::string Describe(const Selectable& widget) {
  // The accessible name wins over a label, and the object's name is the last resort.
  std::string name = widget.AccessibleName();
  const auto says = [](const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
  };
  for (const Text* text : widget.GetGameObject().GetComponentsInChildren<Text>())
    if (name.empty() && says(text->GetText())) {
      name = text->GetText();
      break;
    }
  if (name.empty()) name = widget.GetGameObject().Name();
  if (const auto* toggle = dynamic_cast<const Toggle*>(&widget)) return name + (toggle->IsOn() ? ", on" : ", off");
  return name + ", button";
}

void EventSystem::SetFocus(Selectable* widget) {
  if (focused_.Get() == widget) return;
  focused_ = Handle<Selectable>(widget);
  MarkPictureChanged();
  if (widget) Application::Announce(Describe(*widget));
}

void EventSystem::DispatchKeys(World& world) {
  // Arrow keys are not taken, so the game still receives them in this frame; Tab, Enter and Space
  // are taken.
  if (world.KeyPressed(Key::Up) || world.KeyPressed(Key::Down) || world.KeyPressed(Key::Left) ||
      world.KeyPressed(Key::Right))
    SetFocus(nullptr);
  if (world.KeyPressed(Key::Tab)) {
    bool back = false;
    int presses = 0;
    // Several Tab presses may arrive in one frame, and each counts as a step.
    for (const KeyPress& press : world.KeysPressed())
      if (press.key == Key::Tab) {
        back = press.shift;
        ++presses;
      }
    std::vector<Selectable*> reachable = Reachable();
    if (!reachable.empty()) {
      const auto at = std::find(reachable.begin(), reachable.end(), Focused());
      // With no focus, the start is chosen so that one step lands on an end: -1 + 1 = 0 going
      // forward, and 0 - 1 wraps to the last going back.
      long index = at == reachable.end() ? (back ? 0 : -1) : at - reachable.begin();
      const long count = static_cast<long>(reachable.size());
      // The remainder of a negative number is negative in C++, hence the added count: with 4
      // widgets, 9 steps back from 0 give -9 % 4 = -1, then 3.
      index = ((index + (back ? -presses : presses)) % count + count) % count;
      SetFocus(reachable[static_cast<size_t>(index)]);
    }
    world.TakeKey(Key::Tab);
  }
  Selectable* focused = Focused();
  if (focused_.Get() && !focused) SetFocus(nullptr);  // it went away or was covered
  if (focused && (world.KeyPressed(Key::Enter) || world.KeyPressed(Key::Space))) {
    // Taken before the press, so neither its handlers nor the frame's later updates see the same
    // key.
    world.TakeKey(Key::Enter);
    world.TakeKey(Key::Space);
    focused->Press();
    // The press may have removed, covered or disabled the widget, or moved the focus. Only if it
    // keeps the focus is it read out again, which tells a toggle's new state.
    if (Selectable* still = Focused(); still == focused) Application::Announce(Describe(*still));
  }
}

void EventSystem::Dispatch(World& world) {
  for (const PointerEvent& e : world.PointerEvents()) {
    if (e.button != PointerButton::Primary) continue;
    if (e.action == PointerAction::Down) {
      SetFocus(nullptr);
      Selectable* hit = WidgetAt(e.position);
      SetPressed(hit, hit != nullptr);
    } else if (e.action == PointerAction::Move) {
      // The control stays remembered while the pointer is off it, so sliding back shows it pressed
      // again.
      if (Selectable* pressed = pressed_.Get()) SetPressed(pressed, WidgetAt(e.position) == pressed);
    } else if (e.action == PointerAction::Cancel) {
      SetPressed(nullptr, false);
    } else if (e.action == PointerAction::Up) {
      Selectable* released = WidgetAt(e.position);
      // Fetched before the state is cleared, which in turn happens before Press(), so handlers
      // find no control held.
      Selectable* pressed = pressed_.Get();
      SetPressed(nullptr, false);
      if (pressed && pressed == released) pressed->Press();
    }
  }
  DispatchKeys(world);
}

}  // namespace Engine
