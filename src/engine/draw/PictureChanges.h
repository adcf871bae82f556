#pragma once
// One count of changes to what a frame's picture is made of: poses, activity,
// labels, images, materials, lights, cameras. Whatever changes one of them
// marks it here; the engine draws a frame only when the count has moved (or
// the screen changed) since the last frame it drew.
#include <cstdint>

namespace Engine {

namespace Detail {
inline uint64_t pictureRevision = 1;
}

inline void MarkPictureChanged() { ++Detail::pictureRevision; }
inline uint64_t PictureRevision() { return Detail::pictureRevision; }

// Assigns `value` to a field the picture depends on, marking a real change only.
template <class T, class V>
void SetMarked(T& field, const V& value) {
  if (field == value) return;
  field = value;
  MarkPictureChanged();
}

}  // namespace Engine
