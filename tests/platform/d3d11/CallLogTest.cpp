/*
 * Checks that the Direct3D 11 layer's call log records what a caller passed and got back:
 * descriptors, initial and mapped bytes, bound objects, plain values and the order of calls. The
 * log is shared by the whole process, so a guard object clears and enables it for one test and
 * undoes both afterwards. Tests make real calls on the shared device and context, then look the
 * records up by function name.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Gpu.h"
#include "platform/d3d11/CallLog.h"

using D3D11Layer::CallLog::Find;
using D3D11Layer::CallRecord;

namespace {

// Turns the log on for one test and leaves it off and empty for the others.
struct LogOn {
  // Clears before enabling, so that a test which counts records sees only its own calls.
  LogOn() {
    D3D11Layer::CallLog::Clear();
    D3D11Layer::CallLog::SetEnabled(true);
  }
  // Runs on an early return from a failed ASSERT as well. Tests declare the guard first, so it is
  // destroyed last, after their buffers and targets are released.
  ~LogOn() {
    D3D11Layer::CallLog::SetEnabled(false);
    D3D11Layer::CallLog::Clear();
  }
};

TEST(CallLog, OffByDefaultRecordsNothing) {
  // Fetches the device ahead of the clear, so that only the draw could leave a record.
  Device();
  D3D11Layer::CallLog::Clear();
  EXPECT_FALSE(D3D11Layer::CallLog::IsEnabled());
  Context()->Draw(3, 0);
  EXPECT_TRUE(D3D11Layer::CallLog::Records().empty());
}

TEST(CallLog, CreationKeepsDescriptorInitialBytesAndTheObjectHandedBack) {
  LogOn on;
  const float vertices[6] = {1, 2, 3, 4, 5, 6};
  const D3D11_BUFFER_DESC desc = {sizeof vertices, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
  const D3D11_SUBRESOURCE_DATA initial = {vertices, 0, 0};
  Ref<ID3D11Buffer> buffer;
  ASSERT_EQ(Device()->CreateBuffer(&desc, &initial, &buffer), S_OK);
  // A buffer of zero bytes is invalid, which makes this creation fail. The failed call must still
  // be logged, hence two records below.
  const D3D11_BUFFER_DESC refused = {0, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
  Ref<ID3D11Buffer> none;
  EXPECT_NE(Device()->CreateBuffer(&refused, nullptr, &none), S_OK);

  const auto calls = Find("CreateBuffer");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].DescAs<D3D11_BUFFER_DESC>().ByteWidth, sizeof vertices);
  EXPECT_EQ(calls[0].DescAs<D3D11_BUFFER_DESC>().BindFlags, UINT{D3D11_BIND_VERTEX_BUFFER});
  ASSERT_EQ(calls[0].data.size(), sizeof vertices);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(calls[0].DataAt<float>(i), vertices[i]);
  EXPECT_EQ(calls[0].Created(), static_cast<ID3D11Buffer*>(buffer));
  EXPECT_EQ(calls[1].Created(), nullptr) << "a refused creation hands back nothing";
}

// Follows one constant buffer from creation through writing, binding and unbinding, and compares
// the whole sequence of names, so an extra or missing record fails as well.
TEST(CallLog, BindingsAndDrawsInCallOrder) {
  LogOn on;
  const D3D11_BUFFER_DESC desc = {64, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
  Ref<ID3D11Buffer> constants;
  ASSERT_EQ(Device()->CreateBuffer(&desc, nullptr, &constants), S_OK);
  D3D11_MAPPED_SUBRESOURCE mapped;
  ASSERT_EQ(Context()->Map(constants, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), S_OK);
  // Discarding leaves the mapped contents undefined, so all 64 bytes are set before the marker
  // goes in.
  std::memset(mapped.pData, 0, 64);
  const float marker = 7.5f;
  // Byte 16 is the float at index 4, which is where the Unmap record is read below.
  std::memcpy(static_cast<char*>(mapped.pData) + 16, &marker, sizeof marker);
  Context()->Unmap(constants, 0);
  // Bound from slot 3, so slot 3 gets null and slot 4 the buffer; the log must keep the null entry
  // in its place.
  ID3D11Buffer* slots[2] = {nullptr, constants};
  Context()->PSSetConstantBuffers(3, 2, slots);
  Context()->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
  Context()->Draw(24, 6);
  Context()->PSSetConstantBuffers(3, 2, nullptr);

  std::vector<std::string> names;
  for (const CallRecord& r : D3D11Layer::CallLog::Records()) names.push_back(r.name);
  const std::vector<std::string> expected = {"CreateBuffer",          "Map",
                                             "Unmap",                 "PSSetConstantBuffers",
                                             "IASetPrimitiveTopology", "Draw",
                                             "PSSetConstantBuffers"};
  EXPECT_EQ(names, expected);

  // The bytes are looked for in the Unmap record because nothing has been written yet when Map
  // returns.
  const auto unmap = Find("Unmap");
  ASSERT_EQ(unmap.size(), 1u);
  EXPECT_EQ(unmap[0].DataAt<float>(4), marker) << "the bytes written while mapped";

  const auto binds = Find("PSSetConstantBuffers");
  ASSERT_EQ(binds.size(), 2u);
  // The values hold the plain arguments in call order: first slot 3, count 2.
  EXPECT_EQ(binds[0].values, (std::vector<std::int64_t>{3, 2}));
  EXPECT_EQ(binds[0].objects, (std::vector<const void*>{nullptr, static_cast<ID3D11Buffer*>(constants)}));
  EXPECT_EQ(binds[1].objects, (std::vector<const void*>{nullptr, nullptr})) << "unbinding by a null array";
  EXPECT_EQ(Find("Draw")[0].values, (std::vector<std::int64_t>{24, 6}));
  EXPECT_EQ(Find("IASetPrimitiveTopology")[0].values[0], D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
}

TEST(CallLog, ClearsAndViewportsKeepTheirValues) {
  LogOn on;
  // Created after the log is on, because its texture creation is checked at the end.
  Target target(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM);
  const float colour[4] = {0.25f, 0.5f, 0.75f, 1};
  Context()->ClearRenderTargetView(target.view, colour);
  const D3D11_VIEWPORT viewport = {0, 0, 64, 32, 0, 1};
  Context()->RSSetViewports(1, &viewport);

  const auto clear = Find("ClearRenderTargetView");
  ASSERT_EQ(clear.size(), 1u);
  EXPECT_EQ(clear[0].objects[0], static_cast<ID3D11RenderTargetView*>(target.view));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(clear[0].DataAt<float>(i), colour[i]);
  const auto viewports = Find("RSSetViewports");
  ASSERT_EQ(viewports.size(), 1u);
  // The index of DataAt counts in units of its type, so 0 reads the first whole viewport.
  EXPECT_EQ(viewports[0].DataAt<D3D11_VIEWPORT>(0).Width, 64.0f);
  EXPECT_EQ(viewports[0].DataAt<D3D11_VIEWPORT>(0).Height, 32.0f);
  const auto texture = Find("CreateTexture2D");
  ASSERT_EQ(texture.size(), 1u);
  EXPECT_EQ(texture[0].DescAs<D3D11_TEXTURE2D_DESC>().Format, DXGI_FORMAT_R8G8B8A8_UNORM);
}

}  // namespace
