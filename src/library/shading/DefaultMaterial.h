#pragma once
// The material that draws what names no material of its own, as a surface without a material
// resource on the drawing engine.

namespace QEL {

class Document;
class Material;

// The one set below, else the document's default material, else (for scenes saved before
// documents made one) a default material of the program's own, which draws in the colour it
// is given before each draw. Never null.
Material* GetDefaultMaterial(Document* document);
// Borrowed until replaced; null to go back to the document's.
void SetDefaultMaterial(Material* material);

}  // namespace QEL
