/*
 * Gives the plain Win32 structures constructors, comparison and simple measuring. The classes add
 * no data of their own, so they convert to and from POINT, SIZE and RECT without loss. Right and
 * bottom edges lie just outside a rectangle.
 */
#pragma once
// The point, size and rectangle classes that message handlers and drawing calls take.
#include "platform/win32/Types.h"

class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int x, int y) : POINT{x, y} {}
  CPoint(POINT point) : POINT(point) {}
  bool operator==(const CPoint& other) const { return x == other.x && y == other.y; }
};

class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int cx, int cy) : SIZE{cx, cy} {}
  CSize(SIZE size) : SIZE(size) {}
  bool operator==(const CSize& other) const { return cx == other.cx && cy == other.cy; }
};

class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int left, int top, int right, int bottom) : RECT{left, top, right, bottom} {}
  CRect(const RECT& rect) : RECT(rect) {}
  // A corner of (10, 20) with a size of 30 by 40 gives the edges 10, 20, 40, 60.
  CRect(POINT topLeft, SIZE size) : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  // An inverted rectangle counts as empty too; its Width or Height is then negative.
  bool IsRectEmpty() const { return right <= left || bottom <= top; }
  bool PtInRect(POINT point) const { return point.x >= left && point.x < right && point.y >= top && point.y < bottom; }
  operator RECT*() { return this; }
  operator const RECT*() const { return this; }
  bool operator==(const CRect& other) const {
    return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
  }
};
