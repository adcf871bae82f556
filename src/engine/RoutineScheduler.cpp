/*
 * Runs coroutine frames held in a list of heap-allocated entries. Start and Resume both run one
 * step and then pass the entry to Settle, which either destroys the frame or notes its next
 * wake-up. Stop may be called from inside a step, so it leaves a running frame for Settle to end.
 * An empty handle marks a finished entry, which Resume sweeps out after its loop.
 */
#include "engine/RoutineScheduler.h"

#include <algorithm>
#include <limits>

#include "engine/Component.h"
#include "engine/Object.h"

namespace Engine {
namespace {
// Lets a wait end despite rounding: with resumeAt at 2.5, a clock of 2.4999999995 is already late
// enough.
constexpr double kWaitEpsilon = 1e-9;
}

struct RoutineScheduler::Entry {
  Handle<Component> owner;
  Component* ownerKey = nullptr;  // identity, valid to compare after death
  std::string name;
  Routine::Handle handle;
  double resumeAt = 0.0;
  int64_t waitFrame = 0;
  bool stopped = false;
  bool running = false;
};

RoutineScheduler::RoutineScheduler() = default;

RoutineScheduler::~RoutineScheduler() { Clear(); }

void RoutineScheduler::Clear() {
  for (auto& r : routines_)
    if (r->handle) r->handle.destroy();
  routines_.clear();
}

// After a step: a finished or stopped routine goes, a waiting one notes its wake-up.
void RoutineScheduler::Settle(Entry& e, double now, int64_t frame) {
  e.running = false;
  if (e.handle.done() || e.stopped) {
    e.handle.destroy();
    e.handle = {};
    return;
  }
  // Counted from the clock of this step: one that waits 0.5 at clock 2.0 is due at 2.5.
  e.resumeAt = now + e.handle.promise().waitSeconds;
  e.waitFrame = frame;
}

void RoutineScheduler::Start(Component& owner, std::string name, Routine routine, double now, int64_t frame) {
  auto entry = std::make_unique<Entry>();
  entry->owner = Handle<Component>(&owner);
  entry->ownerKey = &owner;
  entry->name = std::move(name);
  entry->handle = routine.Release();
  if (!entry->handle) return;
  Entry& e = *entry;
  routines_.push_back(std::move(entry));
  e.running = true;
  e.handle.resume();
  Settle(e, now, frame);
}

void RoutineScheduler::Stop(Component& owner, std::string_view name, bool all) {
  for (auto& r : routines_) {
    if (!r->handle || r->ownerKey != &owner) continue;
    if (!all && r->name != name) continue;
    r->stopped = true;
    // Destroying a coroutine that is not suspended is undefined behaviour, so a running one is
    // only marked.
    if (!r->running) {
      r->handle.destroy();
      r->handle = {};
    }
  }
}

size_t RoutineScheduler::RunningCount() const {
  return std::count_if(routines_.begin(), routines_.end(), [](auto& r) { return r->handle && !r->stopped; });
}

double RoutineScheduler::SecondsToNextWake(double now) const {
  double next = std::numeric_limits<double>::infinity();
  // An overdue wait counts as 0, not as a negative time.
  for (const auto& r : routines_)
    if (r->handle && !r->stopped) next = std::min(next, std::max(0.0, r->resumeAt - now));
  return next;
}

void RoutineScheduler::Resume(double now, int64_t frame) {
  for (size_t i = 0; i < routines_.size(); ++i) {
    Entry* e = routines_[i].get();
    if (!e->handle || e->stopped || e->running) continue;
    if (!e->owner) {  // its component is gone
      e->handle.destroy();
      e->handle = {};
      continue;
    }
    // A step made in frame 10 is not followed by another before frame 11, even after a zero wait.
    // This also holds back routines started during this loop.
    if (e->waitFrame >= frame || now + kWaitEpsilon < e->resumeAt) continue;
    e->running = true;
    e->handle.resume();
    Settle(*routines_[i], now, frame);  // the vector may have grown meanwhile
  }
  std::erase_if(routines_, [](auto& r) { return !r->handle && !r->running; });
}

}  // namespace Engine
