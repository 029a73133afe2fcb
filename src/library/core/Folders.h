#pragma once
// The three folders the program finds its files in. Each answer ends with the separator, or
// is empty when the platform cannot name the folder.
#include "library/core/String.h"

namespace QEL {

// The folder of the program itself: the string table, icons and resources lie beside it.
String GetProgramFolder();
// The user's own folder for the program's settings: the configuration folder plus "Vantor".
// The configuration folder is created when missing; the "Vantor" folder is the start-up's to make.
String GetAppDataFolder();
// The process's current folder, against which relative texture paths resolve.
String GetCurrentFolder();

}  // namespace QEL
