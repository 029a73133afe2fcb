#pragma once
// Releases a held interface and forgets it, so that a second release does nothing.
namespace QEL {

template <typename T>
void ReleaseCom(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

}  // namespace QEL
