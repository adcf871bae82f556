#pragma once
// Scene files (assets/scenes/<name>.json):
//   { "objects": [ <object>, ... ] }
//   <object> = { "name": "Tile", "tag": "Tile", "active": true,
//                "prefab": "tile",            // optional: start from assets/prefabs/tile.json
//                "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//                "components": [ { "type": "BoxCollider", "size": [1, 1, 1] }, ... ],
//                "children": [ <object>, ... ] }
// A prefab file is { "object": <object> }. Every fault stops the load with a
// message naming the file and the JSON path inside it.
#include <string>

#include "engine/Scene.h"
#include "engine/World.h"

namespace Engine {

// Builds `scene` from the text of a scene file; `fileLabel` names it in errors.
bool BuildSceneFromJson(const std::string& fileLabel, const std::string& text, Scene& scene, std::string& error);
// Builds `scene` from assets/scenes/<sceneName>.json.
bool BuildSceneFromAsset(const std::string& sceneName, Scene& scene, std::string& error);
// A SceneBuilder for World::SetSceneBuilder that reads scene assets.
SceneBuilder AssetSceneBuilder();
// True while assets/scenes/<sceneName>.json has yet to arrive (Assets::ExpectLater).
bool SceneAssetPending(const std::string& sceneName);
// Parses ahead, one file a call, what BuildSceneFromAsset(sceneName) will
// read: the scene's file, then each prefab it and its prefabs name. The next
// build of that scene takes them as parsed; a page spreads the parsing of a
// large scene over tasks of its own this way. True while files are left; a
// missing or broken file is left for the build to report.
bool ParseSceneAheadStep(const std::string& sceneName);

}  // namespace Engine
