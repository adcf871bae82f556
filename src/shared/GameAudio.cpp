/*
 * Defines the catalogue constants, with ids counting up from 0 in each class; they are built
 * during static initialization, so static initializers in other files cannot rely on them being
 * ready.
 */
#include "shared/GameAudio.h"

namespace Orvel::MineSweeper {

const BGMName BGMName::Track00{0, "Track00"};
const BGMName BGMName::Track01{1, "Track01"};
const BGMName BGMName::Track02{2, "Track02"};

const FXName FXName::TitleStart{0, "TitleStart"};
const FXName FXName::Button{1, "Button"};
const FXName FXName::Toggle{2, "Toggle"};
const FXName FXName::TileCrash{3, "TileCrash"};
const FXName FXName::FlagInstall{4, "FlagInstall"};
const FXName FXName::FlagRemove{5, "FlagRemove"};
const FXName FXName::Explosion{6, "Explosion"};
const FXName FXName::Clear{7, "Clear"};
const FXName FXName::Fail{8, "Fail"};

}  // namespace Orvel::MineSweeper
