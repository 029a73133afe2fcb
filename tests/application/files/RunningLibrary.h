/*
 * Runs a whole core object inside a test, against a configuration folder of its own, and gives
 * tests helpers to drive and inspect it. SetUp clears the screen and the dialog answers and picks
 * the folder, but a test calls Start itself, so that it can prepare files and queue keys first. A
 * Stop followed by another Start acts as a restart over the same folder. The byte helpers let a
 * test read, damage and rebuild files between such runs.
 */
#pragma once
// A core object started headless on the virtual screen with its own application-data
// folder, which survives restarts within one test. Message boxes are answered by keys
// queued before the call that shows them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "application/DocumentCommands.h"
#include "application/DocumentScene.h"
#include "application/Library.h"
#include "library/core/Folders.h"
#include "library/core/MemoryStream.h"
#include "library/data/ClassLibrary.h"
#include "library/nodes/Node.h"
#include "library/nodes/NodeGroup.h"
#include "platform/mfc/FileDialog.h"
#include "platform/win32/ui/VirtualScreen.h"
#include "support/ConfigFolder.h"

namespace QEL::test {

using Bytes = std::vector<std::uint8_t>;

class RunningLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    VirtualScreen::Reset();
    CFileDialog::ClearAnswers();
    folder = UseFreshConfigFolder("vantor-files");
  }
  void TearDown() override {
    // Shutting down comes before the folder is removed, because the settings are still written
    // into it then. It does nothing if the test has already stopped.
    Stop();
    CFileDialog::ClearAnswers();
    std::filesystem::remove_all(folder);
  }

  void Start() {
    library = std::make_unique<Library>();
    // A failed ASSERT leaves only this function, so the calling test still goes on.
    ASSERT_TRUE(library->Startup(nullptr));
  }
  // Changes are dropped first, so that closing asks nothing.
  void Stop() {
    if (!library) return;
    for (auto* node = library->documents.GetHead(); node; node = node->next) Scene(node->item)->SetModified(false);
    library->Shutdown();
    library.reset();
  }

  static DocumentScene* Scene(Document* document) { return static_cast<DocumentScene*>(document); }
  DocumentScene* Current() const { return Scene(library->currentDocument); }
  std::int32_t DocumentCount() const { return library->documents.GetCount(); }

  static void Press(int key) {
    VirtualScreen::Key(key, true);
    VirtualScreen::Key(key, false);
  }
  static void AnswerDialog(const std::string& path) {
    // Each byte becomes one UTF-16 unit, so the path has to be plain ASCII.
    CFileDialog::QueueAnswer(std::u16string(path.begin(), path.end()));
  }

  std::string PathOf(const std::string& name) const { return (folder / name).string(); }
  static String Text(const std::string& text) { return String::FromUtf8(text.c_str()); }
  // The name is appended without a separator, so the folder's text has to end in one.
  std::string AppData(const std::string& name) const { return GetAppDataFolder().ToUtf8() + name; }

  static Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, not an error.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::uint32_t Field(const Bytes& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    // Little-endian, read from the highest byte down: 14 00 00 00 gives 0x14, or 20. The caller
    // makes sure that four bytes exist at the offset.
    for (int i = 3; i >= 0; --i) value = value << 8 | bytes[offset + static_cast<std::size_t>(i)];
    return value;
  }

  // A named group under the document's root.
  static Node* AddGroup(DocumentScene& document, const char16_t* name) {
    Node* group = NodeGroup::Create(&document);
    if (!group) return nullptr;
    // CountNamed walks this class library and not the node tree, so the group is entered here as
    // well as linked under the root.
    document.GetClassLibrary()->AddObject(group, nullptr);
    group->SetName(name);
    Node::AddChild(Node::FromObject(document.GetRootNode()), group, nullptr);
    return group;
  }
  static std::int32_t CountNamed(DocumentScene& document, const char16_t* name) {
    std::int32_t count = 0;
    ClassLibrary* objects = document.GetClassLibrary();
    for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) count += objects->GetObject(i)->GetName() == String(name);
    return count;
  }
  // The packed payload of a scene as a file would hold it.
  static Bytes PayloadOf(const DocumentScene& document) {
    MemoryStream stream;
    // ASSERT needs a void function, so a failed write is only recorded here and the stream's
    // content is still returned.
    EXPECT_TRUE(document.Write(stream));
    return Bytes(stream.GetData(), stream.GetData() + stream.GetSize());
  }
  static bool WritePacked(const std::string& path, const Bytes& payload, std::int32_t magic) {
    MemoryStream stream;
    // With an empty payload data() may be null, so the write is skipped and an empty stream is
    // packed.
    if (!payload.empty() && !stream.Write(payload.data(), static_cast<std::int64_t>(payload.size()))) return false;
    return WritePackedFile(Text(path), &stream, magic);
  }

  std::filesystem::path folder;
  std::unique_ptr<Library> library;
};

}  // namespace QEL::test
