#pragma once
// The timed continuations of every component: started at once up to their
// first wait, resumed at most once a frame when their wait has ended, stopped
// by name or all together, ended with their component.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Routine.h"

namespace Engine {

class Component;

class RoutineScheduler {
 public:
  RoutineScheduler();
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs `routine` up to its first wait; `now` and `frame` are the clock's.
  void Start(Component& owner, std::string name, Routine routine, double now, int64_t frame);
  // A stop takes effect at the routine's next wait, so a running step ends.
  void Stop(Component& owner, std::string_view name, bool all);
  // Resumes every routine whose wait ended by `now`, begun before `frame`.
  void Resume(double now, int64_t frame);
  size_t RunningCount() const;
  // Seconds from `now` to the next wake-up; infinity when none waits.
  double SecondsToNextWake(double now) const;
  void Clear();

 private:
  struct Entry;
  void Settle(Entry& entry, double now, int64_t frame);
  std::vector<std::unique_ptr<Entry>> routines_;
};

}  // namespace Engine
