#pragma once
// The end of every numbered command that no window handles itself: whether it may run,
// whether it shows a check mark, and what it does. The object that the attributes manager
// shows (the core object's command host) answers first. After a change the user interface
// is told through one of six change kinds, each a fixed list of messages.
//
// There is one handler for the whole program (GetCommandHandler); it keeps no state, so its
// operations are reached through the class and send as that object.
#include <cstdint>

#include "library/core/CoreClass.h"

namespace QEL {

class CommandHandler : public CoreClass {
 public:
  enum ChangeKind : std::int32_t {
    kChangeDocument = 0,
    kChangeStructure = 1,
    kChangeTime = 2,
    kChangeSelection = 3,
    kChangeToolOrMode = 4,
    kChangeView = 5,
  };

  // Windows pass the commands they do not handle to this handler through the core object.
  CommandHandler();

  String GetClassName() const override { return u"CommandHandler"; }

  // Ids that no rule names answer the caller's default.
  static bool IsCommandEnabled(std::int32_t commandId, bool defaultEnabled);
  static bool IsCommandChecked(std::int32_t commandId, bool defaultChecked);
  static void ExecuteCommand(std::int32_t commandId);
  static void BroadcastChange(std::int32_t kind);
  // The import and export commands, which ask for a file and open their window or write it;
  // what they bring into the document marks it changed when it arrives.
  static bool IsFileExchangeCommand(std::int32_t id);
};

CommandHandler& GetCommandHandler();

}  // namespace QEL
