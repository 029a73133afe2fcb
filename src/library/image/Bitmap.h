/*
 * Ties together a pixel buffer, the type and sides that give it meaning, an owned texture payload
 * and the mip levels. Create sets buffer, type and sides together, and the pixel, copy and stream
 * methods rely on them agreeing. CreateNew and Clone hand a new bitmap to the caller, with null
 * for failure. The virtual methods let a derived class extend copying, storing and size counting.
 */
#pragma once
// The raster image of the whole system: eight pixel types, rows top-down without padding,
// optional mip levels and, for the DDS types, the texture file it came from.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Color.h"
#include "library/core/Rect.h"

namespace QEL {

class BitmapDDS;
class MemoryStream;
class String;
class Poly;

// The numbers are written into streams and index the size table in GetBytesPerPixel, and range
// tests such as 1 to 6 in Contains rely on their order, so an existing value must not change.
enum BitmapType : std::int32_t {
  BitmapTypeNone = 0,
  Grey8 = 1,
  GreyFloat = 2,
  RGB8 = 3,
  RGBFloat = 4,
  RGBA8 = 5,
  RGBAFloat = 6,
  // Same pixel sizes as RGBA8 and RGBAFloat; the type also decides that a payload flag follows the
  // pixels in a stream.
  RGBA8DDS = 7,
  RGBAFloatDDS = 8,
};

// File types chosen by extension.
enum ImageFileType : std::int32_t {
  ImageFileAvi = 0,
  ImageFileBmp = 1,
  ImageFileDds = 2,
  ImageFileExr = 3,
  ImageFileGif = 4,
  ImageFileHdr = 5,
  ImageFileJpeg = 6,
  ImageFilePng = 7,
  ImageFileTer = 8,
  ImageFileTiff = 9,
  ImageFileTga = 10,
  ImageFileUnknown = 11,
};

ImageFileType GetImageFileType(String extension);
String GetImageFileExtension(ImageFileType type);

class Bitmap {
 public:
  // Both sides of images read from files stay within this, so that no header can ask for
  // more memory than an image of the system could use.
  static constexpr std::int32_t kMaxFileSide = 65535;
  // Just under 1 / 255, so a stored 255 reads as about 0.999999993 and not as exactly 1.
  static constexpr double kByteScale = 0.0039215686;
  static constexpr std::int32_t kJpegQuality = 90;

  Bitmap();
  Bitmap(const Bitmap& other);
  virtual ~Bitmap();

  static Bitmap* CreateNew(std::int32_t type, std::int32_t width, std::int32_t height);
  // Drops the old pixels before it checks anything, so after false the bitmap has no buffer.
  // Payload and mip levels stay as they are.
  bool Create(std::int32_t type, std::int32_t width, std::int32_t height);
  static std::int32_t GetBytesPerPixel(std::int32_t type);

  virtual bool Write(MemoryStream& stream) const;
  // After false the bitmap may be partly read, so its content is not to be used.
  virtual bool Read(MemoryStream& stream);
  virtual bool CopyFrom(const Bitmap& source);
  virtual Bitmap* Clone() const;
  // Has no way to report failure; call CopyFrom where the result matters.
  virtual Bitmap& operator=(const Bitmap& source);
  virtual std::int64_t GetMemorySize() const;

  // Pixels outside the image, without a buffer, or of the DDS types are left alone.
  Color& GetPixel(Color& out, PointInt p) const;
  void SetPixel(PointInt p, const Color& c);
  void BlendPixel(PointInt p, const Color& c);

  // Conversions, cropping and compositing.
  Bitmap* ConvertToRGBA8() const;
  Bitmap* CreateCrop(const RectInt& rect) const;
  bool BlendColor(const Color& background);
  void ApplyExposureGamma(double scale, double exponent);
  void ApplyExposureGammaFloat(double scale, double exponent);
  void ComputeAlphaGrey();
  Bitmap* ComputeBiColorMap(const Color& key, const Color& a, const Color& b) const;

  // Drawing.
  void DrawFill(PointInt from, PointInt to, const Color& c);
  void DrawPoint(PointFloat centre, double size, const Color& c);
  void DrawPoly(const Poly* poly, const Color& c);
  void DrawLine(PointFloat from, PointFloat to, double width, std::int32_t skip, const Color& c);
  void DrawBitmap(PointInt offset, const Bitmap& source, double opacity, double multiplier);

  // Sampling and resampling. Wrap modes: 0 repeat, 2 clamp.
  Color& Sample(Color& out, PointFloat uv, std::int32_t wrap) const;
  Color& SampleMipMapped(Color& out, PointFloat uv, PointFloat footprint) const;
  Bitmap* Resample(std::int32_t newWidth, std::int32_t newHeight, bool filter) const;
  Bitmap* ResampleRegion(std::int32_t newWidth, std::int32_t newHeight, PointFloat corner, PointFloat opposite,
                         bool filter) const;
  Bitmap* CreateHalfSize() const;
  bool DownsampleFrom(const Bitmap& source);

  // Image files.
  static Bitmap* LoadFromFile(String path);
  static Bitmap* LoadFromResources(String name);
  static bool SaveToFile(String path, const Bitmap& bitmap);
  static Bitmap* LoadWithGdiplus(const MemoryStream& stream);
  static bool SaveWithGdiplus(String path, const Bitmap& bitmap, ImageFileType type);
  static Bitmap* LoadDds(MemoryStream& stream);
  static Bitmap* LoadTga(MemoryStream& stream);
  static bool SaveTga(String path, const Bitmap& bitmap);
  static Bitmap* LoadRadiance(MemoryStream& stream);
  static bool SaveRadiance(String path, const Bitmap& bitmap);
  static Bitmap* LoadTerragen(MemoryStream& stream);

  std::int32_t GetType() const { return type; }
  std::int32_t GetWidth() const { return width; }
  std::int32_t GetHeight() const { return height; }
  // Valid until the next Create, CopyFrom or Read, which may free the buffer; null for an empty
  // bitmap.
  std::uint8_t* GetPixels() const { return pixels; }
  BitmapDDS* GetDDS() const { return dds; }
  // Takes ownership: the payload must come from new, and the one held before is deleted.
  void SetDDS(BitmapDDS* payload);
  ArrayPtr<Bitmap>& GetMipLevels() { return mipLevels; }
  const ArrayPtr<Bitmap>& GetMipLevels() const { return mipLevels; }

 private:
  bool Contains(PointInt p) const;
  std::int64_t PixelCount() const { return static_cast<std::int64_t>(width) * height; }
  Color& SampleRGBA8(Color& out, double u, double v, std::int32_t wrap) const;
  Color& SampleRGBAFloat(Color& out, double u, double v, std::int32_t wrap) const;
  Bitmap* ResampleRegionRGBA8(std::int32_t newWidth, std::int32_t newHeight, double x0, double y0, double x1,
                              double y1) const;
  Bitmap* ReduceRGBA8(std::int32_t newWidth, std::int32_t newHeight) const;
  Bitmap* CreateHalfSizeRGBA8() const;
  Bitmap* CreateHalfSizeRGBAFloat() const;
  void FreePixels();

  // Comes from malloc or calloc and is released with free, never delete. May be null while the
  // sides are not 0, after a failed allocation.
  std::uint8_t* pixels = nullptr;
  std::int32_t type = BitmapTypeNone;
  BitmapDDS* dds = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  ArrayPtr<Bitmap> mipLevels;
};

}  // namespace QEL
