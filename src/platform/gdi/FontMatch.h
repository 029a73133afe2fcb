#pragma once
// Finds the installed font file that stands in for a Windows face name. The faces Windows ships are not
// installed here; each is mapped onto an installed face with the same metrics where one exists.
#include <string>

#include "platform/win32/Types.h"

struct FontMatch {
  std::string family;  // the installed family chosen
  std::string file;
  int index = 0;       // face index inside the file
  bool embolden = false;  // no bold face installed: the renderer thickens the regular one
};

// The installed family a Windows face name is mapped onto, or the name itself when it is not one of the
// mapped faces.
std::string SubstituteFontFamily(const std::string& face);
// False when fontconfig finds no font at all.
bool MatchFont(LPCWSTR face, LONG weight, bool italic, FontMatch* match);
// An installed font that has the character, as close to the style as there is; false when none has it.
bool MatchFallbackFont(char32_t character, LONG weight, bool italic, FontMatch* match);
