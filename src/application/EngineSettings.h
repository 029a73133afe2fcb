#pragma once
// What the renderer's engines read of the preferences: the view font of the font page (its entry
// 0x2700), the colour-scheme colours and the general page's geometry display size and offset.
// Reads the core object's pages at the time of the call, so a page released at shut-down is
// never read.
#include "library/d3d/d3d11/D3D11Engine.h"

namespace QEL {

class DataContainer;
class Library;

class EngineSettings final : public D3D11EngineSettings {
 public:
  static constexpr std::int32_t kViewFontKey = 0x2700;

  explicit EngineSettings(const Library& library) : library(library) {}

  String GetViewFontFamily() const override;
  std::int32_t GetViewFontSize() const override;
  bool IsViewFontItalic() const override;
  Color GetSchemeColor(std::int32_t key) const override;
  double GetGeometryDisplaySize() const override;
  double GetGeometryDisplayOffset() const override;
  bool IsMultisampling() const override;
  bool IsSeeThrough() const override;

 private:
  const DataContainer* ViewFont() const;

  const Library& library;
};

}  // namespace QEL
