#pragma once
// The material that draws what names no material of its own, as a surface without a material
// resource on the drawing engine.

namespace QEL {

class Document;
class Material;

// Null when there is none; what it would draw then keeps the material applied before it.
Material* GetDefaultMaterial(Document* document);
// Borrowed until replaced; null for none.
void SetDefaultMaterial(Material* material);

}  // namespace QEL
