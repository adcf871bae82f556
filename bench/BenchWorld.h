#pragma once
// A fresh, quiet world on the headless backend with every game component registered.
#include "engine/Logger.h"
#include "engine/World.h"
#include "engine/headless/HeadlessBackend.h"
#include "game/GameComponents.h"

inline Engine::World& FreshBenchWorld(Engine::HeadlessBackend& backend) {
  Engine::SetLogQuiet(true);
  Engine::World::Reset();
  Engine::World& world = Engine::World::Get();
  world.SetBackend(&backend);
  world.SetFixedStep(backend.Step());
  Orvel::MineSweeper::RegisterGameComponents(world.Registry());
  return world;
}
