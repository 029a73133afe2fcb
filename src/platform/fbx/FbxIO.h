#pragma once
// Reading and writing FBX files into and from the scene model.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fbx/FbxRecord.h"
#include "platform/fbx/FbxScene.h"

class FbxImporter : public FbxObject {
  FBX_OBJECT_CLASS(FbxImporter, FbxObject)
  // Reads the file's records (UTF-8 path; format -1 detects binary or ASCII).
  bool Initialize(const char* fileName, int fileFormat = -1, FbxIOSettings* settings = nullptr);
  // Reads records from memory, for callers that hold the file's bytes.
  bool InitializeFromMemory(const std::uint8_t* data, std::size_t size);
  void GetFileVersion(int& major, int& minor, int& revision) const;
  FbxStatus& GetStatus() { return mStatus; }
  bool IsFBX() const { return mRead; }
  // Builds the records into the scene; blocking.
  bool Import(FbxScene* scene, bool nonBlocking = false);
  int GetAnimStackCount() const { return static_cast<int>(mTakes.size()); }
  FbxTakeInfo* GetTakeInfo(int index) const;
  const char* GetActiveAnimStackName() const { return mActiveStack.c_str(); }
  // The numbers of the last import that were not finite and were read as their defaults.
  std::int64_t GetNonFiniteCount() const { return mNonFinite; }

 private:
  FbxStatus mStatus;
  FbxRecord mRecords;
  bool mRead = false;
  std::uint32_t mVersion = 0;
  std::vector<FbxTakeInfo> mTakes;
  std::string mActiveStack;
  std::int64_t mNonFinite = 0;
};

class FbxExporter : public FbxObject {
  FBX_OBJECT_CLASS(FbxExporter, FbxObject)
  // Checks that the UTF-8 path can be written; nothing is written before Export.
  bool Initialize(const char* fileName, int fileFormat = -1, FbxIOSettings* settings = nullptr);
  FbxStatus& GetStatus() { return mStatus; }
  // Writes the scene as binary FBX 7.4 through a temporary file that replaces the old one
  // only when complete; false with the status set when it could not be written.
  bool Export(FbxScene* scene, bool nonBlocking = false);
  // The file's bytes, for callers that keep it in memory.
  static std::vector<std::uint8_t> WriteToMemory(FbxScene* scene, bool embedMedia);

 private:
  FbxStatus mStatus;
  std::string mPath;
  bool mEmbed = false;
};

// Builds the scene model from records read from a file; false when the records are not a
// scene. Every number of the file that is not finite is read as its default and counted in
// nonFinite. Made public for the tests of the reader.
bool FbxBuildScene(const FbxRecord& records, FbxScene* scene, std::string& error, std::int64_t& nonFinite);
// The records of the scene, as the writer puts them in the file.
void FbxSceneRecords(FbxScene* scene, bool embedMedia, FbxRecord& records);
