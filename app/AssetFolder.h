#pragma once
// Which folder the game reads its assets from.
#include <filesystem>
#include <string>

// An explicit folder (--assets, then $MS3D_ASSETS) is taken as given and must
// be a folder. Otherwise the first folder that exists of:
//   1. the install's data folder, found from the binary (bin/../share/minesweeper3d),
//   2. assets/ beside the binary (the build tree),
//   3. the data folder fixed at build time (a binary moved out of its prefix).
// The folders tied to the running binary come first, so a build tree never
// picks up an older installed copy. False with `error` set when none fits.
bool ChooseAssetFolder(const std::string& flag, std::filesystem::path& folder, std::string& error);
