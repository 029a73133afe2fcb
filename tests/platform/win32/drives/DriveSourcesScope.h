#pragma once
// Points the drive listing at the mount table "mounts", the label folder "labels" and the
// block-device folder "sys" under a test's folder, with HOME at its "home"; the system's
// sources and HOME come back with the end of the scope.
#include <cstdlib>
#include <string>

#include "platform/win32/Drives.h"

class DriveSourcesScope {
 public:
  explicit DriveSourcesScope(const std::string& base) {
    const char* home = std::getenv("HOME");
    hadHome = home != nullptr;
    savedHome = home ? home : "";
    setenv("HOME", (base + "/home").c_str(), 1);
    SetDriveSources({base + "/mounts", base + "/labels", base + "/sys"});
  }
  ~DriveSourcesScope() {
    SetDriveSources(DriveSources());
    if (hadHome)
      setenv("HOME", savedHome.c_str(), 1);
    else
      unsetenv("HOME");
  }
  DriveSourcesScope(const DriveSourcesScope&) = delete;
  DriveSourcesScope& operator=(const DriveSourcesScope&) = delete;

 private:
  std::string savedHome;
  bool hadHome = false;
};
