/*
 * Adds keys to animated values at the current document's current frame, and does nothing without a
 * document or with its auto-key mode off.
 */
#include "library/gui/AutoKey.h"

#include "library/core/ProgramServices.h"
#include "library/data/AnimationTrack.h"
#include "library/data/Data.h"
#include "library/data/DocumentInterface.h"

namespace QEL {

void KeyAtCurrentFrame(Data& value) {
  Document* document = Services().GetCurrentDocument();
  if (document && document->IsAutoKeyOn()) value.AddKey(document->GetCurrentFrame(), false);
}

void KeyComponentAtCurrentFrame(Data& value, int component) {
  Document* document = Services().GetCurrentDocument();
  // A negative component names no track, so no key is added.
  if (!document || !document->IsAutoKeyOn() || component < 0) return;
  if (AnimationTrack* track = value.GetTrack(component)) track->AddKeyFromTarget(document, document->GetCurrentFrame(), false);
}

}  // namespace QEL
