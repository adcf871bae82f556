/*
 * Supplies steady time, which keeps running whatever the game does, a sleep for the calling
 * thread, and world time for engine code.
 */
#include "engine/Clock.h"

#include <chrono>
#include <thread>

#include "engine/World.h"

namespace Engine {

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SleepSeconds(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

double EngineSeconds() { return World::Exists() ? World::Get().Time() : 0.0; }

}  // namespace Engine
