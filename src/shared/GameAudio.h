/*
 * Pairs an id with a name for each music track and sound effect, in two separate classes so that a
 * track cannot be passed where an effect is expected.
 */
#pragma once
// The game's music and effect catalogues.
#include "framework/Enumeration.h"

namespace Orvel::MineSweeper {

class BGMName : public Kivo::Core::BGMEnum {
 public:
  BGMName(int id, std::string name) : BGMEnum(id, std::move(name)) {}
  static const BGMName Track00;
  static const BGMName Track01;
  static const BGMName Track02;
  // One above the highest track id, 2, so adding a track with id 3 means raising this to 4.
  static constexpr int MAX = 3;
};

class FXName : public Kivo::Core::FXEnum {
 public:
  FXName(int id, std::string name) : FXEnum(id, std::move(name)) {}
  static const FXName TitleStart;
  static const FXName Button;
  static const FXName Toggle;
  static const FXName TileCrash;
  static const FXName FlagInstall;
  static const FXName FlagRemove;
  static const FXName Explosion;
  static const FXName Clear;
  static const FXName Fail;
};

}  // namespace Orvel::MineSweeper
