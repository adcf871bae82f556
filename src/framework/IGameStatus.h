#pragma once

namespace Kivo::Core {

// A persistent status record: filled from and written to the save store.
class IGameStatus {
 public:
  virtual ~IGameStatus() = default;
  virtual void Load() = 0;
  virtual void Save() = 0;
};

}  // namespace Kivo::Core
