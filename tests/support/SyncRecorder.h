#pragma once
// Every fsync the process makes while a recorder lives, with what the synced file or folder
// held at that moment: the program's own calls reach the system through this test's fsync.
#include <string>
#include <vector>

namespace QEL::test {

struct SyncRecord {
  std::string path;                  // as the descriptor names it
  bool folder = false;
  std::vector<std::string> entries;  // a folder's names at the moment of the sync, sorted
};

class SyncRecorder {
 public:
  SyncRecorder();
  ~SyncRecorder();
  SyncRecorder(const SyncRecorder&) = delete;
  SyncRecorder& operator=(const SyncRecorder&) = delete;

  std::vector<SyncRecord> Records() const;
  // The last sync of the folder, or null.
  const SyncRecord* LastFolderSync(const std::string& folder) const;

 private:
  std::vector<SyncRecord> kept;
};

}  // namespace QEL::test
