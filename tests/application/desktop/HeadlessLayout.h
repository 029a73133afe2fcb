#pragma once
// The main frame's first layout for a client size, computed on the virtual screen in this
// process, so that the desktop run can be checked against the layout code itself.
#include <string>
#include <vector>

struct LaidOutWindow {
  std::string name;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool titled = false;
};

struct HeadlessLayout {
  // The quad's vertical bar, in client coordinates: its left edge and a row through it.
  int barLeft = -1;
  int barRow = -1;
  std::vector<LaidOutWindow> windows;
};

HeadlessLayout ComputeHeadlessLayout(int clientWidth, int clientHeight);
