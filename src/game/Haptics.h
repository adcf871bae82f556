#pragma once
// Buzzes the player feels on a phone: a flag planted or lifted (so a holding
// finger knows when to let go) and a mine going off. They follow the sound
// switch ("Sound & vibration" in the settings), the one place a player
// silences the game.
namespace Orvel::MineSweeper::Haptics {

void FlagToggled();
void MineExploded();

}  // namespace Orvel::MineSweeper::Haptics
