/*
 * Answers monitor lookups and metric queries from the list the backend reports, which is fetched
 * anew for each query rather than cached. A monitor handle is a position in that list plus one:
 * the lookups make it and GetMonitorInfoW turns it back, so it is meaningful only while the list
 * keeps its order. Window lookups pass through the rectangle or point lookup, and these two share
 * one fallback for the case where nothing is hit.
 */
#include <algorithm>
#include <cstdlib>

#include "platform/win32/ui/Backend.h"
#include "platform/win32/ui/User.h"
#include "platform/win32/ui/WindowState.h"

using namespace WindowLayer;

namespace {

// The added one keeps the first monitor's handle from being null, which means "no monitor".
HMONITOR HandleOf(std::size_t index) { return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(index + 1)); }

// Picks a monitor when none was hit. Flags other than the null and nearest values mean primary,
// and index 0 stands if no monitor is marked so.
HMONITOR Fallback(const std::vector<UiMonitor>& monitors, POINT point, DWORD flags) {
  if (monitors.empty() || flags == MONITOR_DEFAULTTONULL) return nullptr;
  std::size_t best = 0;
  if (flags == MONITOR_DEFAULTTONEAREST) {
    long long bestDistance = -1;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
      const RECT& area = monitors[i].area;
      // Right and bottom edges are exclusive, hence the + 1: with right = 1920, a point at x =
      // 1920 is 1 away, not 0. Squared distances suffice for comparing.
      long long dx = point.x < area.left ? area.left - point.x : point.x >= area.right ? point.x - area.right + 1 : 0;
      long long dy = point.y < area.top ? area.top - point.y : point.y >= area.bottom ? point.y - area.bottom + 1 : 0;
      long long distance = dx * dx + dy * dy;
      if (bestDistance < 0 || distance < bestDistance) {
        bestDistance = distance;
        best = i;
      }
    }
  } else {
    for (std::size_t i = 0; i < monitors.size(); ++i)
      if (monitors[i].primary) best = i;
  }
  return HandleOf(best);
}

const UiMonitor* Primary(const std::vector<UiMonitor>& monitors) {
  for (const auto& monitor : monitors)
    if (monitor.primary) return &monitor;
  return monitors.empty() ? nullptr : &monitors.front();
}

}  // namespace

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
  std::vector<UiMonitor> monitors = Ui().backend->Monitors();
  for (std::size_t i = 0; i < monitors.size(); ++i)
    if (PtInRect(&monitors[i].area, point)) return HandleOf(i);
  return Fallback(monitors, point, flags);
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
  if (!rect) return nullptr;
  std::vector<UiMonitor> monitors = Ui().backend->Monitors();
  long long bestArea = 0;
  HMONITOR best = nullptr;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    RECT common;
    if (!IntersectRect(&common, &monitors[i].area, rect)) continue;
    long long area = static_cast<long long>(common.right - common.left) * (common.bottom - common.top);
    // The strict comparison lets the earlier monitor win when two overlaps are equal.
    if (area > bestArea) {
      bestArea = area;
      best = HandleOf(i);
    }
  }
  if (best) return best;
  // Reached when nothing overlaps, which includes an empty rectangle; its centre then stands in
  // for it.
  return Fallback(monitors, POINT{(rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2}, flags);
}

HMONITOR MonitorFromWindow(HWND window, DWORD flags) {
  RECT rect;
  // Without a window rectangle there is no position to measure from, so the nearest option also
  // ends at the primary monitor.
  if (!GetWindowRect(window, &rect)) return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  return MonitorFromRect(&rect, flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
  std::vector<UiMonitor> monitors = Ui().backend->Monitors();
  std::uintptr_t index = reinterpret_cast<std::uintptr_t>(monitor);
  // Rejects null and positions past the current list before the subtraction below; the caller must
  // have set cbSize.
  if (!info || info->cbSize < sizeof(MONITORINFO) || index == 0 || index > monitors.size()) return FALSE;
  const UiMonitor& found = monitors[index - 1];
  info->rcMonitor = found.area;
  info->rcWork = found.work;
  info->dwFlags = found.primary ? MONITORINFOF_PRIMARY : 0;
  return TRUE;
}

int GetSystemMetrics(int index) {
  std::vector<UiMonitor> monitors = Ui().backend->Monitors();
  const UiMonitor* primary = Primary(monitors);
  RECT area = primary ? primary->area : RECT{0, 0, 0, 0};
  RECT work = primary ? primary->work : RECT{0, 0, 0, 0};
  RECT bounds{0, 0, 0, 0};
  // UnionRect ignores an empty rectangle, so the zero start value doesn't pull the bounds towards
  // the origin.
  for (const auto& monitor : monitors) UnionRect(&bounds, &bounds, &monitor.area);
  RECT sizing = FrameInsets(WS_OVERLAPPEDWINDOW, 0);
  switch (index) {
    case SM_CXSCREEN: return area.right - area.left;
    case SM_CYSCREEN: return area.bottom - area.top;
    case SM_CXFULLSCREEN: return work.right - work.left;
    // The top inset covers border and caption, so top minus left leaves the caption height: insets
    // of 31 and 8 give 23.
    case SM_CYFULLSCREEN: return work.bottom - work.top - (sizing.top - sizing.left);
    // A maximized window hangs its frame over the work area on both sides: 1920 wide with an inset
    // of 8 gives 1936.
    case SM_CXMAXIMIZED: return work.right - work.left + 2 * sizing.left;
    case SM_CYMAXIMIZED: return work.bottom - work.top + 2 * sizing.left;
    case SM_XVIRTUALSCREEN: return bounds.left;
    case SM_YVIRTUALSCREEN: return bounds.top;
    case SM_CXVIRTUALSCREEN: return bounds.right - bounds.left;
    case SM_CYVIRTUALSCREEN: return bounds.bottom - bounds.top;
    case SM_CMONITORS: return static_cast<int>(monitors.size());
    case SM_CYCAPTION: return sizing.top - sizing.left;
    case SM_CYSMCAPTION: return sizing.top - sizing.left;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXSIZEFRAME:
    case SM_CYSIZEFRAME:
    // Frame and padding each report half, so callers adding both get the whole inset back: 8 is 4
    // + 4.
    case SM_CXPADDEDBORDER: return sizing.left / 2;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return 20;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXMIN: return 136;
    case SM_CYMIN: return 39;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_SWAPBUTTON: return 0;
    default: return 0;
  }
}
