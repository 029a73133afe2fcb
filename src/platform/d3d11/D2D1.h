/*
 * Declares the Direct2D path that puts text on a DXGI surface. A factory makes a device from an
 * IDXGIDevice, the device makes a context, and the context creates brushes and wraps surfaces as
 * bitmaps. A caller sets such a bitmap as the target and issues DrawTextLayout between BeginDraw
 * and EndDraw. The drawing calls return nothing, so an error in them is reported by the HRESULT of
 * EndDraw.
 */
#pragma once
// Direct2D, the subset the renderer's text uses: a device context over the DXGI device whose target
// is a bitmap on a swap chain's or texture's surface, solid brushes, and DrawTextLayout.
#include "platform/d3d11/DWrite.h"
#include "platform/d3d11/Dxgi.h"

// The literal has its top bit set and lies above the signed 32-bit range, so it needs the explicit
// cast; the result is negative, which is what marks an HRESULT as a failure.
constexpr HRESULT D2DERR_WRONG_STATE = static_cast<HRESULT>(0x88990001u);
constexpr HRESULT D2DERR_NOT_INITIALIZED = static_cast<HRESULT>(0x88990002u);
constexpr HRESULT D2DERR_UNSUPPORTED_PIXEL_FORMAT = static_cast<HRESULT>(0x88982F80u);

enum D2D1_FACTORY_TYPE : int { D2D1_FACTORY_TYPE_SINGLE_THREADED = 0, D2D1_FACTORY_TYPE_MULTI_THREADED = 1 };
enum D2D1_DEBUG_LEVEL : int {
  D2D1_DEBUG_LEVEL_NONE = 0,
  D2D1_DEBUG_LEVEL_ERROR = 1,
  D2D1_DEBUG_LEVEL_WARNING = 2,
  D2D1_DEBUG_LEVEL_INFORMATION = 3,
};
enum D2D1_DEVICE_CONTEXT_OPTIONS : int { D2D1_DEVICE_CONTEXT_OPTIONS_NONE = 0 };
enum D2D1_ALPHA_MODE : int {
  D2D1_ALPHA_MODE_UNKNOWN = 0,
  D2D1_ALPHA_MODE_PREMULTIPLIED = 1,
  D2D1_ALPHA_MODE_STRAIGHT = 2,
  D2D1_ALPHA_MODE_IGNORE = 3,
};
// These are bits, but OR-ing two enumerators yields an int, so TARGET | CANNOT_DRAW (0x3) must be
// cast back to the enum before it fits bitmapOptions.
enum D2D1_BITMAP_OPTIONS : int {
  D2D1_BITMAP_OPTIONS_NONE = 0,
  D2D1_BITMAP_OPTIONS_TARGET = 0x1,
  D2D1_BITMAP_OPTIONS_CANNOT_DRAW = 0x2,
};
enum D2D1_TEXT_ANTIALIAS_MODE : int {
  D2D1_TEXT_ANTIALIAS_MODE_DEFAULT = 0,
  D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE = 1,
  D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE = 2,
  D2D1_TEXT_ANTIALIAS_MODE_ALIASED = 3,
};
enum D2D1_DRAW_TEXT_OPTIONS : int { D2D1_DRAW_TEXT_OPTIONS_NONE = 0 };

struct D2D1_COLOR_F {
  float r, g, b, a;
};
struct D2D1_POINT_2F {
  float x, y;
};
// Points are row vectors: x' = x*_11 + y*_21 + _31. An identity matrix with _31 = 5 moves (2, 3)
// to (7, 3).
struct D2D1_MATRIX_3X2_F {
  float _11, _12, _21, _22, _31, _32;
};
struct D2D1_PIXEL_FORMAT {
  DXGI_FORMAT format;
  D2D1_ALPHA_MODE alphaMode;
};
struct ID2D1ColorContext;
struct D2D1_BITMAP_PROPERTIES1 {
  D2D1_PIXEL_FORMAT pixelFormat;
  float dpiX;
  float dpiY;
  D2D1_BITMAP_OPTIONS bitmapOptions;
  ID2D1ColorContext* colorContext;
};
struct D2D1_FACTORY_OPTIONS {
  D2D1_DEBUG_LEVEL debugLevel;
};
struct D2D1_BRUSH_PROPERTIES {
  float opacity;
  D2D1_MATRIX_3X2_F transform;
};
struct D2D1_DRAWING_STATE_DESCRIPTION1;
struct IDWriteRenderingParams;

struct ID2D1Resource : IUnknown {};
struct ID2D1Image : ID2D1Resource {};
// Deriving from ID2D1Image is what lets a bitmap be passed straight to SetTarget.
struct ID2D1Bitmap1 : ID2D1Image {};
struct ID2D1Brush : ID2D1Resource {};
struct ID2D1SolidColorBrush : ID2D1Brush {
  virtual void SetColor(const D2D1_COLOR_F* color) = 0;
  virtual D2D1_COLOR_F GetColor() = 0;
};
struct ID2D1DrawingStateBlock : ID2D1Resource {};

struct ID2D1DeviceContext : ID2D1Resource {
  virtual HRESULT CreateSolidColorBrush(const D2D1_COLOR_F* color, const D2D1_BRUSH_PROPERTIES* properties,
                                        ID2D1SolidColorBrush** brush) = 0;
  virtual HRESULT CreateBitmapFromDxgiSurface(IDXGISurface* surface, const D2D1_BITMAP_PROPERTIES1* properties,
                                              ID2D1Bitmap1** bitmap) = 0;
  // The context keeps a reference to its target, so set null here before resizing the swap chain
  // that owns the surface.
  virtual void SetTarget(ID2D1Image* target) = 0;
  virtual void SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE mode) = 0;
  virtual void SetTransform(const D2D1_MATRIX_3X2_F* transform) = 0;
  virtual void GetTransform(D2D1_MATRIX_3X2_F* transform) = 0;
  virtual void BeginDraw() = 0;
  virtual HRESULT EndDraw(ULONGLONG* tag1, ULONGLONG* tag2) = 0;
  // The origin is the top-left corner of the layout box, before the current transform is applied.
  virtual void DrawTextLayout(D2D1_POINT_2F origin, IDWriteTextLayout* layout, ID2D1Brush* brush,
                              D2D1_DRAW_TEXT_OPTIONS options) = 0;
  virtual void SaveDrawingState(ID2D1DrawingStateBlock* block) = 0;
  virtual void RestoreDrawingState(ID2D1DrawingStateBlock* block) = 0;
};

struct ID2D1Device : ID2D1Resource {
  virtual HRESULT CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS options, ID2D1DeviceContext** context) = 0;
};

struct ID2D1Factory1 : IUnknown {
  virtual HRESULT CreateDevice(IDXGIDevice* device, ID2D1Device** d2dDevice) = 0;
  virtual HRESULT CreateDrawingStateBlock(const D2D1_DRAWING_STATE_DESCRIPTION1* description,
                                          IDWriteRenderingParams* parameters, ID2D1DrawingStateBlock** block) = 0;
};

extern const IID IID_ID2D1Factory1;

HRESULT D2D1CreateFactory(D2D1_FACTORY_TYPE type, REFIID riid, const D2D1_FACTORY_OPTIONS* options, void** factory);
