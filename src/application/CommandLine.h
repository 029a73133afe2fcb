#pragma once
// What the command line asks of the program: exactly "-debug" switches debug mode on;
// any other text of at least five characters is the path of a document to open.
#include "library/core/String.h"

namespace QEL {

struct CommandLineChoice {
  bool debugMode = false;
  // Empty when no document was named.
  String path;
};

// A text in double quotes loses both quotes; one that only opens a quote loses only that
// quote, so the path keeps its last character.
CommandLineChoice ReadCommandLine(const String& text);

}  // namespace QEL
