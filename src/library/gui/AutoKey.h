#pragma once
// The automatic key of a value control's write: in auto-key mode of the current document,
// a key at its current frame.
namespace QEL {

class Data;

void KeyAtCurrentFrame(Data& value);
// Only the track of that component (vector x, y, z) gets the key.
void KeyComponentAtCurrentFrame(Data& value, int component);

}  // namespace QEL
