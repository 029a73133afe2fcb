/*
 * Moves FBX data between files or memory and the scene model. On the way in, Initialize loads the
 * whole file and passes it to InitializeFromMemory, which decodes a record tree and lists its
 * takes; Import then builds the scene from that tree, so it refuses to run until a decode has
 * succeeded. On the way out, Initialize keeps the path and the embedding choice, and Export turns
 * the scene into bytes in memory before the target is replaced. Failures return false and leave a
 * code and a text in mStatus.
 */
#include "platform/fbx/FbxIO.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/fbx/FbxAnimation.h"
#include "platform/win32/FileCommit.h"

FBX_OBJECT_CREATE(FbxImporter)
FBX_OBJECT_CREATE(FbxExporter)

namespace {

// Files beyond this are refused rather than read whole.
constexpr std::streamoff kMaxFileBytes = std::streamoff(2) << 30;

}  // namespace

bool FbxImporter::Initialize(const char* fileName, int, FbxIOSettings*) {
  mStatus.Clear();
  // Cleared first, so that a failure in any step below leaves Import refusing to run instead of
  // building the previous file's records.
  mRead = false;
  mRecords = FbxRecord();
  std::ifstream in(fileName ? fileName : "", std::ios::binary | std::ios::ate);
  if (!fileName || !*fileName || !in) {
    mStatus.SetCode(FbxStatus::eFailure, "Unable to open file");
    return false;
  }
  // The stream was opened at its end, so this position is the file size, or -1 when it cannot be
  // told. The limit is 2 << 30 = 2147483648 bytes, and a file of exactly that size still passes.
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxFileBytes) {
    mStatus.SetCode(FbxStatus::eFailure, "File too large");
    return false;
  }
  std::vector<std::uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    mStatus.SetCode(FbxStatus::eFailure, "Unable to read file");
    return false;
  }
  return InitializeFromMemory(bytes.data(), bytes.size());
}

bool FbxImporter::InitializeFromMemory(const std::uint8_t* data, std::size_t size) {
  mStatus.Clear();
  mRead = false;
  mTakes.clear();
  std::string error;
  // A version the reader does not take gets its own status code; the other failures share
  // eInvalidFile and differ only in their text.
  switch (ReadFbxRecords(data, size, mRecords, mVersion, error)) {
    case FbxReadResult::kOk: break;
    case FbxReadResult::kBadVersion:
      mStatus.SetCode(FbxStatus::eInvalidFileVersion, error.c_str());
      return false;
    case FbxReadResult::kNotFbx:
      mStatus.SetCode(FbxStatus::eInvalidFile, error.c_str());
      return false;
    default:
      mStatus.SetCode(FbxStatus::eInvalidFile, error.c_str());
      return false;
  }
  mRead = true;
  // The takes are known before the import, as the window lists them first.
  if (const FbxRecord* takes = mRecords.Find("Takes")) {
    mActiveStack = takes->Find("Current") ? takes->Find("Current")->Text(0) : std::string();
    for (const FbxRecord& t : takes->children) {
      if (t.name != "Take") continue;
      FbxTakeInfo info;
      info.mName = t.Text(0);
      info.mImportName = t.Text(0);
      // The two values are the start and the stop in FbxTime ticks.
      if (const FbxRecord* local = t.Find("LocalTime")) info.mLocalTimeSpan = FbxTimeSpan(FbxTime(local->Long(0)), FbxTime(local->Long(1)));
      if (const FbxRecord* reference = t.Find("ReferenceTime")) {
        info.mReferenceTimeSpan = FbxTimeSpan(FbxTime(reference->Long(0)), FbxTime(reference->Long(1)));
      }
      mTakes.push_back(info);
    }
  }
  return true;
}

void FbxImporter::GetFileVersion(int& major, int& minor, int& revision) const {
  // The version is packed as major * 1000 + minor * 100 + revision: 7400 gives 7, 4 and 0.
  major = static_cast<int>(mVersion / 1000);
  minor = static_cast<int>(mVersion / 100 % 10);
  revision = static_cast<int>(mVersion % 100);
}

FbxTakeInfo* FbxImporter::GetTakeInfo(int index) const {
  if (index < 0 || index >= static_cast<int>(mTakes.size())) return nullptr;
  // The pointer leads into mTakes, so it must not be kept across another InitializeFromMemory or
  // Import, which refill the list.
  return const_cast<FbxTakeInfo*>(&mTakes[index]);
}

bool FbxImporter::Import(FbxScene* scene, bool) {
  if (!mRead || !scene) {
    mStatus.SetCode(FbxStatus::eFailure, "The importer is not initialized");
    return false;
  }
  std::string error;
  if (!FbxBuildScene(mRecords, scene, error, mNonFinite)) {
    mStatus.SetCode(FbxStatus::eInvalidFile, error.c_str());
    return false;
  }
  // The stacks the scene now holds are the takes, with their descriptions.
  mTakes = scene->Takes();
  const FbxGlobalSettings& settings = scene->GetGlobalSettings();
  // This setting is global, not the scene's own: later FbxTime calls with eDefaultMode count
  // frames at this file's rate.
  FbxTime::SetGlobalTimeMode(settings.GetTimeMode(), settings.GetCustomFrameRate());
  FbxAnimStack* current = nullptr;
  for (int i = 0; i < scene->GetSrcObjectCount<FbxAnimStack>(); ++i) {
    FbxAnimStack* stack = scene->GetSrcObject<FbxAnimStack>(i);
    // The first stack is the fallback when no stack bears the file's current name; without stacks
    // the scene is given null.
    if (!current) current = stack;
    if (mActiveStack == stack->GetName()) {
      current = stack;
      break;
    }
  }
  scene->SetCurrentAnimationStack(current);
  return true;
}

bool FbxExporter::Initialize(const char* fileName, int, FbxIOSettings* settings) {
  mStatus.Clear();
  mPath = fileName ? fileName : "";
  mEmbed = settings && settings->GetBoolProp(EXP_FBX_EMBEDDED, false);
  if (mPath.empty()) {
    mStatus.SetCode(FbxStatus::eFailure, "No file name given");
    return false;
  }
  // The file is made only by Export; a probe beside it tells whether the folder takes it.
  const std::string probe = mPath + ".probe";
  // The probe has its own name, so an existing file at mPath is neither opened nor truncated here.
  std::FILE* f = std::fopen(probe.c_str(), "wb");
  if (!f) {
    mStatus.SetCode(FbxStatus::eFailure, "Unable to open the file for writing");
    return false;
  }
  std::fclose(f);
  std::remove(probe.c_str());
  return true;
}

std::vector<std::uint8_t> FbxExporter::WriteToMemory(FbxScene* scene, bool embedMedia) {
  FbxRecord records;
  FbxSceneRecords(scene, embedMedia, records);
  return WriteFbxBinary(records, 7400);
}

bool FbxExporter::Export(FbxScene* scene, bool) {
  if (mPath.empty() || !scene) {
    mStatus.SetCode(FbxStatus::eFailure, "The exporter is not initialized");
    return false;
  }
  // The embedding choice dates from Initialize; changing the settings afterwards has no effect on
  // this call.
  const std::vector<std::uint8_t> bytes = WriteToMemory(scene, mEmbed);
  if (!ReplaceFileDurably(mPath, mPath + ".part", bytes.data(), bytes.size())) {
    mStatus.SetCode(FbxStatus::eFailure, "Unable to write the file");
    return false;
  }
  return true;
}
