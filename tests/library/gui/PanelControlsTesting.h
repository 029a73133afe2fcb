#pragma once
// What the world-map and date tests share: a window bound to a host that logs its undo
// snapshots and changes, the two controls' templates, the current document whose auto-key
// mode the test sets, images served as the resources package would, and a drawing context
// that records what a paint draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../core/TestServices.h"
#include "ValueTesting.h"
#include "WindowFixture.h"
#include "library/core/DateTime.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/Data.h"
#include "library/data/WindowHost.h"
#include "library/gui/ControlDateTime.h"
#include "library/gui/ControlWorldMap.h"
#include "library/gui/Dialog.h"
#include "library/gui/DrawContext.h"
#include "library/image/ResourceSource.h"

namespace QEL {

struct Rgb {
  std::uint8_t r, g, b;
};

// An uncompressed 24-bit TGA, rows top-down.
inline std::vector<std::uint8_t> MakeTga(std::int32_t width, std::int32_t height,
                                         const std::function<Rgb(std::int32_t, std::int32_t)>& pixel) {
  std::vector<std::uint8_t> bytes(18, 0);
  bytes[2] = 2;
  bytes[12] = width & 0xFF;
  bytes[13] = width >> 8 & 0xFF;
  bytes[14] = height & 0xFF;
  bytes[15] = height >> 8 & 0xFF;
  bytes[16] = 24;
  bytes[17] = 0x20;
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const Rgb p = pixel(x, y);
      bytes.insert(bytes.end(), {p.b, p.g, p.r});
    }
  }
  return bytes;
}

// The key colour of water in the map image.
constexpr Rgb kWater{138, 193, 255};
constexpr Rgb kLand{100, 150, 80};

struct ImageResources final : ResourceSource {
  bool FindEntry(const String& name, const std::uint8_t** bytes, std::int64_t* size) const override {
    auto found = entries.find(name.ToUtf8());
    if (found == entries.end()) return false;
    *bytes = found->second.data();
    *size = static_cast<std::int64_t>(found->second.size());
    return true;
  }
  std::map<std::string, std::vector<std::uint8_t>> entries;
};

// Logs each snapshot and change with what `describe` says of the values at that moment.
struct LoggingHost final : WindowHost {
  String GetClassName() const override { return u"LoggingHost"; }
  void RecordAttributesChange(std::int32_t, String) override { log.push_back("record " + Describe()); }
  void OnAttributesChanged(std::int32_t) override { log.push_back("changed " + Describe()); }
  void OnGroupToggled(std::int32_t) override { log.push_back("toggled"); }
  std::string Describe() const { return describe ? describe() : std::string(); }
  std::function<std::string()> describe;
  std::vector<std::string> log;
};

// What a paint writes and draws, in order.
struct RecordingContext final : DrawContext {
  struct Text {
    std::string text;
    std::uint32_t color;
  };
  using DrawContext::FillRectangle;
  void SetTextColor(std::uint32_t color) override { textColor = color; }
  void DrawText(const RectInt& rect, std::uint32_t, String text) override {
    texts.push_back({text.ToUtf8(), textColor});
    textRects.push_back(rect);
  }
  void FillRectangle(const RectInt& rect, std::uint32_t color) override { fills.push_back({rect, color}); }
  void DrawBitmap(const PointInt& topLeft, const Bitmap* bitmap) override {
    if (bitmap) bitmaps.push_back(topLeft);
  }
  void DrawLineHorizontal(std::int32_t x1, std::int32_t y, std::int32_t x2, std::uint32_t) override {
    horizontal.push_back({x1, y, x2, y});
  }
  void DrawLineVertical(std::int32_t x, std::int32_t y1, std::int32_t y2, std::uint32_t) override {
    vertical.push_back({x, y1, x, y2});
  }
  std::uint32_t textColor = 0;
  std::vector<Text> texts;
  std::vector<RectInt> textRects;
  std::vector<std::pair<RectInt, std::uint32_t>> fills;
  std::vector<PointInt> bitmaps;
  std::vector<RectInt> horizontal;
  std::vector<RectInt> vertical;
};

// Gives the value the tracks of an animated attribute of its kind, so that auto-key shows.
inline void Animate(Data& value) {
  AttributeTemplate attributes(u"Keys", 1);
  if (value.GetKind() == DataKindFloat64) attributes.AddAnimatedFloat(u"Number", 9, 0.0, -1000.0, 1000.0, 1.0, 1.0);
  if (value.GetKind() == DataKindInt32) attributes.AddAnimatedInt(u"Whole", 9, 0, -1000, 1000);
  if (const AttributeDescriptor* descriptor = attributes.FindDescriptor(9)) value.CreateTracks(*descriptor);
}

inline Data* MakeDate(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                      std::int32_t minute, std::int32_t second) {
  Data* value = Data::CreateNull();
  auto* date = new DateTime;
  date->year = year;
  date->month = month;
  date->day = day;
  date->hour = hour;
  date->minute = minute;
  date->second = second;
  value->SetDateTime(date);
  return value;
}

class PanelFixture : public WindowFixture {
 protected:
  static constexpr std::int32_t kFrame = 10;

  void SetUp() override {
    WindowFixture::SetUp();
    program.templates = new TemplateRegistry;
    ASSERT_TRUE(ControlWorldMap::RegisterAttributeTemplate());
    ASSERT_TRUE(ControlDateTime::RegisterAttributeTemplate());
    program.currentDocument = &document;
    // Water on the left half, land on the right: 360 x 180 like the map the tests use.
    images.entries["WorldMap.tga"] = MakeTga(360, 180, [](std::int32_t x, std::int32_t) { return x < 180 ? kWater : kLand; });
    images.entries["Clock.tga"] = MakeTga(120, 120, [](std::int32_t, std::int32_t) { return Rgb{60, 60, 60}; });
    SetBitmapResourceSource(&images);
    window = new Window;
    ASSERT_TRUE(CreateFloating(*window, 0, 0, 700, 500));
    window->SetHost(&host);
  }
  void TearDown() override {
    window->RemoveControls(true);
    window->SetHost(nullptr);
    SetBitmapResourceSource(nullptr);
    DeleteTemplateRegistry(program.templates);
    program.templates = nullptr;
    WindowFixture::TearDown();
  }

  // Expanded, at (10, 10); 370 x 235 gives a map of 360 x 180.
  ControlWorldMap* AddMap(ControlWorldMap* map, std::int32_t width = 370, std::int32_t height = 235) {
    map->Bind(nullptr, expanded.get(), Dialog::kWorldMapId, -1, ControlWorldMap::kClassId);
    map->SetData(1, latitude.get());
    map->SetData(2, longitude.get());
    map->SetData(3, zone.get());
    map->SetData(4, date.get());
    map->Create(0, 0, 0, 0, 0);
    window->AddControl(map);
    map->OnWindowCreated(window);
    map->SetRect(10, 10, width, height);
    return map;
  }
  ControlDateTime* AddDate(Data* bound) {
    auto* control = new ControlDateTime(window);
    control->Bind(nullptr, expanded.get(), Dialog::kDateTimeId, -1, ControlDateTime::kClassId);
    control->SetData(1, bound);
    control->Create(0, 0, 0, 0, 0);
    window->AddControl(control);
    control->OnWindowCreated(window);
    control->SetRect(10, 10, 325, 159);
    return control;
  }

  TestServices program;
  KeyDocument document{kFrame};
  ImageResources images;
  LoggingHost host;
  Window* window = nullptr;
  std::unique_ptr<Data> expanded{new Data(true)};
  std::unique_ptr<Data> latitude{new Data(0.0)};
  std::unique_ptr<Data> longitude{new Data(0.0)};
  std::unique_ptr<Data> zone{new Data(std::int32_t{0})};
  std::unique_ptr<Data> date{MakeDate(2016, 6, 21, 12, 0, 0)};
};

}  // namespace QEL
