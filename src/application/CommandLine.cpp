/*
 * Sorts the command line into debug mode, a document path or nothing; a path in quotes, such as
 * "C:\a.vnt", comes out as C:\a.vnt.
 */
#include "application/CommandLine.h"

namespace QEL {

CommandLineChoice ReadCommandLine(const String& text) {
  CommandLineChoice choice;
  if (text == String(u"-debug")) {
    choice.debugMode = true;
    return choice;
  }
  const std::int32_t length = text.GetLength();
  if (length <= 4) return choice;
  if (text[0] != u'"') {
    choice.path = text;
  } else if (text[length - 1] == u'"') {
    choice.path = text.Mid(1, length - 2);
  } else {
    choice.path = text.Mid(1, length - 1);
  }
  return choice;
}

}  // namespace QEL
