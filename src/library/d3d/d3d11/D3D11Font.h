#pragma once
// A text style of the engine's views: a DirectWrite text format and the solid brush it is
// drawn with. Either may be missing when its creation failed; text events then draw nothing.
#include <cstdint>

#include "library/core/Color.h"
#include "library/core/String.h"

struct ID2D1SolidColorBrush;
struct IDWriteTextFormat;

namespace QEL {

class D3D11Engine;

struct D3D11FontStyle {
  String family;
  std::int32_t weight = 400;
  bool italic = false;
  float size = 0.0f;
  // DWRITE_TEXT_ALIGNMENT and DWRITE_PARAGRAPH_ALIGNMENT values.
  std::int32_t textAlignment = 0;
  std::int32_t paragraphAlignment = 0;
  Color color;
};

class D3D11Font {
 public:
  explicit D3D11Font(D3D11Engine* engine) : engine(engine) {}
  D3D11Font(const D3D11Font&) = delete;
  D3D11Font& operator=(const D3D11Font&) = delete;
  ~D3D11Font();

  // Failures are logged, not fatal.
  void Create(const D3D11FontStyle& style);

  D3D11Engine* GetEngine() const { return engine; }
  ID2D1SolidColorBrush* GetBrush() const { return brush; }
  IDWriteTextFormat* GetTextFormat() const { return textFormat; }

 private:
  D3D11Engine* engine;
  ID2D1SolidColorBrush* brush = nullptr;
  IDWriteTextFormat* textFormat = nullptr;
};

}  // namespace QEL
