#pragma once
// Interface widgets on a canvas scaled from a portrait reference resolution.
// Canvas units: the canvas rect is the screen divided by the scale factor.
#include <glm/glm.hpp>

#include <string>
#include <vector>

#include "engine/Backend.h"
#include "engine/Component.h"
#include "engine/EventLink.h"
#include "engine/Signal.h"
#include "engine/draw/PictureChanges.h"
#include "engine/draw/Render.h"

namespace Engine {

class World;
class FieldReader;

class Canvas final : public Component {
 public:
  glm::vec2 ReferenceResolution() const { return reference_; }
  // Canvas units per screen pixel is 1 / ScaleFactor().
  float ScaleFactor() const;
  glm::vec2 Size() const;  // canvas units
  int SortOrder() const { return sortOrder_; }
  void ReadFields(FieldReader& f) override;

 private:
  glm::vec2 reference_{1080.0f, 1920.0f};
  float match_ = 0.5f;  // 0: follow width, 1: follow height
  int sortOrder_ = 0;
};

// Where a widget's children lay themselves out: a rectangle in its own
// (unscaled) units and how those units map to screen pixels.
struct LayoutSpace {
  Rect rect;
  glm::vec2 scale{1.0f};
  glm::vec2 offset{0.0f};
};

class RectTransform : public Component {
 public:
  glm::vec2 AnchorMin() const { return anchorMin_; }
  glm::vec2 AnchorMax() const { return anchorMax_; }
  glm::vec2 Pivot() const { return pivot_; }
  glm::vec2 AnchoredPosition() const { return anchoredPosition_; }
  void SetAnchoredPosition(glm::vec2 p) { SetMarked(anchoredPosition_, p); }
  glm::vec2 SizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(glm::vec2 s) { SetMarked(sizeDelta_, s); }
  void SetAnchors(glm::vec2 min, glm::vec2 max) {
    SetMarked(anchorMin_, min);
    SetMarked(anchorMax_, max);
  }
  glm::vec2 OffsetMin() const;
  glm::vec2 OffsetMax() const;
  void SetOffsetMin(glm::vec2 v);
  void SetOffsetMax(glm::vec2 v);
  // Rectangle in the parent's canvas space (x, y, w, h), before scale.
  Rect LocalRect() const;
  // Size of LocalRect.
  glm::vec2 Size() const;
  // Rectangle in screen pixels, with the transform's scale applied about the pivot.
  Rect ScreenRect() const;
  Canvas* GetCanvas() const;
  void ReadFields(FieldReader& f) override;
  // This rectangle's space, before its own scale (LocalRect is its rect).
  const LayoutSpace& Space() const;

 private:
  // Drawing and hit tests ask for the same rectangles many times a frame; they
  // are placed again only once the picture or the screen has changed.
  struct Placement {
    LayoutSpace space;
    Rect screen;
    uint64_t revision = 0;
    int screenWidth = -1, screenHeight = -1;
  };
  const Placement& Placed() const;
  mutable Placement placed_;
  glm::vec2 anchorMin_{0.5f};
  glm::vec2 anchorMax_{0.5f};
  glm::vec2 pivot_{0.5f};
  glm::vec2 anchoredPosition_{0.0f};
  glm::vec2 sizeDelta_{100.0f};
};

// Base of drawable widgets.
class Graphic : public Component {
 public:
  glm::vec4 Color() const { return color_; }
  void SetColor(glm::vec4 c) { SetMarked(color_, c); }
  bool RaycastTarget() const { return raycastTarget_; }
  void ReadFields(FieldReader& f) override;

 protected:
  glm::vec4 color_{1.0f};
  bool raycastTarget_ = true;
};

class Image : public Graphic {
 public:
  enum class Shape { Panel, Ring };
  float FillAmount() const { return fill_; }
  void SetFillAmount(float v);  // held within 0..1
  Shape GetShape() const { return shape_; }
  float CornerRadius() const { return cornerRadius_; }
  float Outline() const { return outline_; }
  glm::vec4 OutlineColor() const { return outlineColor_; }
  float RingThickness() const { return ringThickness_; }
  Material* GetMaterial() const { return material_.Get(); }
  void SetMaterial(Material* material) {
    material_ = Handle<Material>(material);
    MarkPictureChanged();
  }
  void ReadFields(FieldReader& f) override;

 private:
  Shape shape_ = Shape::Panel;
  float fill_ = 1.0f;
  float cornerRadius_ = 0.0f;
  float outline_ = 0.0f;
  glm::vec4 outlineColor_{0.0f, 0.0f, 0.0f, 1.0f};
  float ringThickness_ = 0.22f;
  Handle<Material> material_;  // a material with "_CameraOpaqueTexture" draws that texture
};

class Text : public Graphic {
 public:
  // Labels never swallow a press meant for what lies under them.
  Text() { raycastTarget_ = false; }
  const std::string& GetText() const { return text_; }
  void SetText(std::string text) {
    if (text_ == text) return;
    text_ = std::move(text);
    MarkPictureChanged();
  }
  float FontSize() const { return fontSize_; }
  TextAlign Align() const { return align_; }
  bool Bold() const { return bold_; }
  void ReadFields(FieldReader& f) override;

 private:
  std::string text_;
  float fontSize_ = 48.0f;  // canvas units
  TextAlign align_ = TextAlign::Center;
  bool bold_ = false;
};

class Selectable : public Component {
 public:
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool v) { interactable_ = v; }
  void ReadFields(FieldReader& f) override;
  virtual void Press() = 0;  // a completed click
  // What a screen reader calls it when its label does not say (an icon, a whole-screen tap area).
  const std::string& AccessibleName() const { return accessibleName_; }

 protected:
  bool interactable_ = true;
  std::string accessibleName_;
};

class Button : public Selectable {
 public:
  Signal<>& OnClick() { return onClick_; }
  void Press() override;
  void ReadFields(FieldReader& f) override;

 private:
  Signal<> onClick_;
  std::vector<EventLink> links_;
};

class ToggleGroup;

class Toggle : public Selectable {
 public:
  bool IsOn() const { return isOn_; }
  // Notifies only on a change: code subscribers get every change; scene
  // connections with an "arg" fire when switched on, others get 0 or 1.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  Signal<bool>& OnValueChanged() { return onValueChanged_; }
  ToggleGroup* Group() const { return group_.Get(); }
  void Press() override;
  void ReadFields(FieldReader& f) override;

 protected:
  void OnCreate() override;

 private:
  void Apply(bool on, bool notify);
  bool isOn_ = false;
  Handle<ToggleGroup> group_;
  Handle<GameObject> checkmark_;
  Signal<bool> onValueChanged_;
  std::vector<EventLink> links_;
};

class ToggleGroup : public Component {
 public:
  bool AllowSwitchOff() const { return allowSwitchOff_; }
  // Switches every other toggle of the group off.
  void NotifyOn(Toggle& on);
  void ReadFields(FieldReader& f) override;

 private:
  bool allowSwitchOff_ = false;
};

// The enabled canvases of the loaded scenes, back to front: by sort order,
// then in the scenes' order. Drawing and hit tests walk them alike.
std::vector<GameObject*> CanvasesInOrder(World& world);
// The same order for canvases already found in the scenes' order.
std::vector<GameObject*> CanvasesInOrder(std::vector<Canvas*> found);

// Routes the pointer to widgets: a press and a release on the same button is a click.
// Clicks and toggles from the pointer, and from the keyboard: Tab and
// Shift+Tab move a focus over the widgets a pointer could reach (in
// hierarchy order), Enter or Space press the focused one. A pointer press or
// an arrow key (the board's) puts the focus down.
class EventSystem {
 public:
  void Dispatch(World& world);
  // Topmost interactive widget under a screen point, or null.
  Selectable* WidgetAt(glm::vec2 screenPoint) const;
  // The control held down with the pointer still on it, which draws pressed; or null.
  Selectable* Pressed() const { return pressedInside_ ? pressed_.Get() : nullptr; }
  // The widget the keyboard is on, or null.
  Selectable* Focused() const;
  void SetFocus(Selectable* widget);
  // Every widget a pointer could press now, in hierarchy order.
  std::vector<Selectable*> Reachable() const;

 private:
  void SetPressed(Selectable* pressed, bool inside);
  void DispatchKeys(World& world);
  bool CanFocus(Selectable& widget) const;
  Handle<Selectable> pressed_;
  bool pressedInside_ = false;
  Handle<Selectable> focused_;
};

}  // namespace Engine
