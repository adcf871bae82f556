#pragma once
// The two clocks a backend has: the machine's steady clock, which paces
// frames, and the engine's, which is game time (it stops while paused and in
// the headless backend moves a fixed step a frame).
namespace Engine {

// Seconds on the steady clock, from an arbitrary start.
double SteadySeconds();
void SleepSeconds(double seconds);

// The world's time, or 0 before there is a world.
double EngineSeconds();

}  // namespace Engine
