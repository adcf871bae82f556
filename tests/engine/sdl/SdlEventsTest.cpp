/*
 * Checks how SdlEventTranslator turns raw SDL events into a FrameEvents: pointer actions, pan and
 * zoom gestures, and the pause, resume and quit flags. Small builders make the SDL events, and
 * Feed runs them in order through a translator at one fixed window scale. The translator remembers
 * fingers and the paused state between calls while each Feed starts with an empty output, so
 * feeding one translator several times shows what carries over from frame to frame.
 */
#include "engine/sdl/SdlEvents.h"

#include <gtest/gtest.h>

namespace Engine {
namespace {

// A high-DPI window: 270x480 points, 540x960 pixels.
constexpr WindowScale kRetina{270, 480, 540, 960};

// x and y are window points with y running down from the top. `which` tells a real mouse (0 here)
// from SDL_TOUCH_MOUSEID, the mark of a mouse event SDL made from a touch.
SDL_Event MouseButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  e.button.which = which;
  return e;
}

// `state` is a mask of the buttons held during the move, such as SDL_BUTTON_LMASK, not a button
// number as in MouseButton.
SDL_Event MouseMotion(int x, int y, Uint32 state, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.state = state;
  e.motion.which = which;
  return e;
}

// x and y are fractions of the window from its top left, not points: (0.5, 0.25) becomes 0.5 * 540
// = 270 and (1 - 0.25) * 960 = 720.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID touch = 1) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = finger;
  e.tfinger.touchId = touch;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event Window(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

SDL_Event App(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

FrameEvents Feed(SdlEventTranslator& t, std::initializer_list<SDL_Event> events) {
  FrameEvents out;
  for (const SDL_Event& e : events) t.Translate(e, kRetina, out);
  return out;
}

// Points double to pixels and y turns over: (10, 20) gives x = 20 and y = 960 - 40 = 920. A move
// takes its button from the held mask; with nothing held it still counts as a Primary move.
TEST(SdlEvents, MouseButtonsBecomePointersInDrawablePixelsFromTheBottomLeft) {
  struct Case {
    SDL_Event event;
    PointerAction action;
    PointerButton button;
    glm::vec2 position;
  } cases[] = {
      {MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20),
       PointerAction::Down,
       PointerButton::Primary,
       {20, 920}},
      {MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 0, 480), PointerAction::Up, PointerButton::Primary, {0, 0}},
      {MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 270, 0),
       PointerAction::Down,
       PointerButton::Secondary,
       {540, 960}},
      {MouseMotion(100, 240, SDL_BUTTON_LMASK), PointerAction::Move, PointerButton::Primary, {200, 480}},
      {MouseMotion(100, 240, SDL_BUTTON_RMASK), PointerAction::Move, PointerButton::Secondary, {200, 480}},
      {MouseMotion(100, 240, 0), PointerAction::Move, PointerButton::Primary, {200, 480}},
  };
  for (const Case& c : cases) {
    // A new translator for each case, so that a press left down in one cannot colour the next.
    SdlEventTranslator t;
    FrameEvents out = Feed(t, {c.event});
    ASSERT_EQ(out.pointer.size(), 1u);
    EXPECT_EQ(out.pointer[0].action, c.action);
    EXPECT_EQ(out.pointer[0].button, c.button);
    EXPECT_EQ(out.pointer[0].position, c.position);
  }
}

TEST(SdlEvents, OnePressIsNeverReportedTwice) {
  SdlEventTranslator t;
  FrameEvents out = Feed(t, {
                                // A touch and the mouse events SDL makes up from it.
                                Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f),
                                MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 135, 120, SDL_TOUCH_MOUSEID),
                                MouseMotion(135, 120, SDL_BUTTON_LMASK, SDL_TOUCH_MOUSEID),
                                // A click and the touch SDL makes up from it.
                                MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, 1),
                                Finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f, SDL_MOUSE_TOUCHID),
                            });
  // The one pointer is finger 7's press; the middle click adds none. Finger 7 is still down when
  // the made-up touch arrives, so counting that touch as a second finger would add a Cancel here.
  ASSERT_EQ(out.pointer.size(), 1u);
  EXPECT_EQ(out.pointer[0].position, glm::vec2(270, 720));
}

// The first finger points; a second makes the touch a pinch, which cancels
// the press and moves and zooms the view until every finger has lifted.
TEST(SdlEvents, ASecondFingerTurnsThePressIntoAPinch) {
  SdlEventTranslator t;
  FrameEvents out =
      Feed(t, {
                  Finger(SDL_FINGERDOWN, 1, 0.0f, 1.0f), Finger(SDL_FINGERDOWN, 2, 0.5f, 0.5f),
                  Finger(SDL_FINGERMOTION, 2, 0.6f, 0.5f), Finger(SDL_FINGERMOTION, 1, 0.5f, 0.5f),
                  Finger(SDL_FINGERUP, 2, 0.6f, 0.5f), Finger(SDL_FINGERMOTION, 1, 0.4f, 0.5f),
                  Finger(SDL_FINGERUP, 1, 1.0f, 0.0f), Finger(SDL_FINGERDOWN, 2, 0.5f, 0.5f),  // a new first finger
              });
  // Down, Cancel, Down. Finger 1's later moves and its lift add no pointer, because its press was
  // already cancelled; the last Down needs both fingers to have lifted first.
  ASSERT_EQ(out.pointer.size(), 3u);
  EXPECT_EQ(out.pointer[0].action, PointerAction::Down);
  EXPECT_EQ(out.pointer[0].position, glm::vec2(0, 0));
  EXPECT_EQ(out.pointer[1].action, PointerAction::Cancel);
  EXPECT_EQ(out.pointer[2].action, PointerAction::Down);
  EXPECT_EQ(out.pointer[2].position, glm::vec2(270, 480));
  // Only the moves made with both fingers down.
  ASSERT_EQ(out.gestures.size(), 2u);
  // In pixels: a and b are where fingers 1 and 2 land, b2 is where finger 2 moves. Finger 1 then
  // moves from a to b.
  const glm::vec2 a{0, 0}, b{270, 480}, b2{324, 480};
  EXPECT_EQ(out.gestures[0].focus, (a + b2) * 0.5f);
  // The pan is the shift of the midpoint between the fingers: (135, 240) to (162, 240) gives (27,
  // 0).
  EXPECT_EQ(out.gestures[0].pan, (a + b2) * 0.5f - (a + b) * 0.5f);
  EXPECT_NEAR(out.gestures[0].zoom, glm::distance(a, b2) / glm::distance(a, b), 1e-5f);
  // Each zoom is measured against the move before it, not the start of the pinch: here 54 / 579,
  // about 0.09.
  EXPECT_NEAR(out.gestures[1].zoom, glm::distance(b, b2) / glm::distance(a, b2), 1e-5f);
}

TEST(SdlEvents, TheWheelZoomsAboutThePointerAndARightOrMiddleDragPans) {
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 2;
  wheel.wheel.mouseX = 100;
  wheel.wheel.mouseY = 240;
  SDL_Event drag = MouseMotion(100, 240, SDL_BUTTON_MMASK);
  drag.motion.xrel = 10;
  drag.motion.yrel = -5;
  SDL_Event rightDrag = drag;
  rightDrag.motion.state = SDL_BUTTON_RMASK;
  SdlEventTranslator t;
  FrameEvents out = Feed(t, {wheel, drag, rightDrag, MouseMotion(100, 240, SDL_BUTTON_LMASK)});
  ASSERT_EQ(out.gestures.size(), 3u) << "a left drag is the pointer's, not the view's";
  EXPECT_EQ(out.gestures[0].focus, glm::vec2(200, 480));
  // Each wheel notch multiplies the zoom by 1.15, so two give 1.3225.
  EXPECT_NEAR(out.gestures[0].zoom, 1.15f * 1.15f, 1e-5f);
  EXPECT_EQ(out.gestures[1].zoom, 1.0f);
  EXPECT_EQ(out.gestures[1].pan, glm::vec2(20, 10));  // drawable pixels, y up
  EXPECT_EQ(out.gestures[2].pan, glm::vec2(20, 10));
}

TEST(SdlEvents, LifecycleTransitionsAreReportedOnce) {
  SdlEventTranslator t;
  // The translator starts out in the foreground, so the events of a window first appearing are no
  // resume.
  FrameEvents startup = Feed(t, {Window(SDL_WINDOWEVENT_SHOWN), Window(SDL_WINDOWEVENT_RESTORED)});
  EXPECT_FALSE(startup.pause || startup.resume);

  FrameEvents away =
      Feed(t, {App(SDL_APP_WILLENTERBACKGROUND), App(SDL_APP_DIDENTERBACKGROUND), Window(SDL_WINDOWEVENT_MINIMIZED)});
  EXPECT_TRUE(away.pause);
  EXPECT_FALSE(away.resume);
  FrameEvents stillAway = Feed(t, {Window(SDL_WINDOWEVENT_HIDDEN)});
  EXPECT_FALSE(stillAway.pause);

  FrameEvents back = Feed(t, {App(SDL_APP_WILLENTERFOREGROUND), App(SDL_APP_DIDENTERFOREGROUND)});
  EXPECT_TRUE(back.resume);
  EXPECT_FALSE(back.pause);
  EXPECT_FALSE(Feed(t, {Window(SDL_WINDOWEVENT_RESTORED)}).resume);

  // Leaving and returning within one frame sets both flags; neither cancels the other.
  FrameEvents blink = Feed(t, {Window(SDL_WINDOWEVENT_MINIMIZED), Window(SDL_WINDOWEVENT_RESTORED)});
  EXPECT_TRUE(blink.pause && blink.resume);
}

TEST(SdlEvents, EventsOfAnotherWindowAreIgnored) {
  SdlEventTranslator t;
  t.SetWindowId(2);
  SDL_Event oldWindow = Window(SDL_WINDOWEVENT_HIDDEN);
  oldWindow.window.windowID = 1;
  SDL_Event closeOld = Window(SDL_WINDOWEVENT_CLOSE);
  closeOld.window.windowID = 1;
  FrameEvents out = Feed(t, {oldWindow, closeOld});
  EXPECT_FALSE(out.pause || out.quit);
  SDL_Event ours = Window(SDL_WINDOWEVENT_MINIMIZED);
  ours.window.windowID = 2;
  // This also shows that the other window's hide left no paused state behind, as a second pause in
  // a row would not be reported.
  EXPECT_TRUE(Feed(t, {ours}).pause);
}

TEST(SdlEvents, QuitAndWindowCloseQuit) {
  for (SDL_Event e : {App(SDL_QUIT), Window(SDL_WINDOWEVENT_CLOSE), App(SDL_APP_TERMINATING)}) {
    SdlEventTranslator t;
    EXPECT_TRUE(Feed(t, {e}).quit);
  }
}

}  // namespace
}  // namespace Engine
