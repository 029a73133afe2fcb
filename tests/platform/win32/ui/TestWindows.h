#pragma once
// Windows for the tests on the virtual screen: each may carry a handler that sees its messages first and a
// colour it paints its client area with.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/ui/User.h"
#include "platform/win32/ui/VirtualScreen.h"

// Returns true when it handled the message, with the result in *result.
using TestHandler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT* result)>;

class TestWindows : public ::testing::Test {
 protected:
  static constexpr const char16_t* kPlain = u"TestPlain";
  static constexpr const char16_t* kDoubleClicks = u"TestDoubleClicks";

  void SetUp() override;
  void TearDown() override;

  HWND Make(DWORD style, RECT rect, HWND parent = nullptr, const char16_t* windowClass = kPlain, DWORD exStyle = 0);
  void Handle(HWND window, TestHandler handler);
  void PaintWith(HWND window, COLORREF color);
  // The messages of the window among the recorded ones.
  static std::vector<UINT> MessagesOf(const std::vector<MSG>& recorded, HWND window);

  static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static std::unordered_map<HWND, TestHandler> handlers;
  static std::unordered_map<HWND, COLORREF> colors;
};

// The window's client area as a PNG file, read back from its back buffer; false when it cannot be written.
bool SaveClientPng(HWND window, const std::string& path);

inline LPCWSTR W(const char16_t* text) { return reinterpret_cast<LPCWSTR>(text); }
