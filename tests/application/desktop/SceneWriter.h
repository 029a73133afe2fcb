#pragma once
// A scene file written by a core object started headless in a child process, so that the
// program under test opens a file made by its own code and this process keeps no state of it.
#include <cstdint>
#include <string>
#include <vector>

struct PlacedObject {
  // A create command of the Create menu.
  std::int32_t command = 0;
  double x = 0.0, y = 0.0, z = 0.0;
  // Above 0: a new universal material of this diffuse colour (0xRRGGBB) assigned to the
  // object through a shading tag.
  std::uint32_t material = 0;
};

// True once the scene of the objects, each made by its command and moved to its place, is
// saved at the path.
bool WriteScene(const std::string& path, const std::vector<PlacedObject>& objects);
