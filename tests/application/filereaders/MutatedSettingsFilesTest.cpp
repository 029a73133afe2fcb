// Scene, configuration and presets files from outside: a table of mutated files (cut,
// bytes flipped, header fields changed, damaged payloads packed soundly) must read without
// faults, and whatever cannot be read must leave the documents and the file on disk alone.
#include <gtest/gtest.h>

#include <cstdint>

#include "../files/RunningLibrary.h"
#include "application/PreferencesGeneral.h"
#include "library/data/DataContainer.h"
#include "application/SettingsFiles.h"
#include "library/data/Preset.h"
#include "library/data/PresetFile.h"

// The message boxes that unreadable files bring up measure their text through fontconfig,
// whose process-wide cache is never freed.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace QEL {
namespace {

using test::Bytes;

// Deterministic, so that a failing mutation can be found again by its index.
class Mutations {
 public:
  explicit Mutations(std::uint32_t seed) : state(seed) {}

  std::uint32_t Next(std::uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return bound ? (state >> 8) % bound : 0;
  }

  // Mutation i of the bytes: even ones damage in place, odd ones cut.
  Bytes Apply(const Bytes& bytes, int i) {
    Bytes out = bytes;
    if (out.empty()) return out;
    switch (i % 4) {
      case 0:
        for (int n = 1 + static_cast<int>(Next(4)); n > 0; --n) out[Next(static_cast<std::uint32_t>(out.size()))] ^= 1u << Next(8);
        break;
      case 1:
        out.resize(Next(static_cast<std::uint32_t>(out.size())));
        break;
      case 2:
        for (int n = 0; n < 4; ++n) out[Next(static_cast<std::uint32_t>(out.size()))] = 0xFF;
        break;
      default:
        out.insert(out.begin() + Next(static_cast<std::uint32_t>(out.size())), static_cast<std::uint8_t>(Next(256)));
        break;
    }
    return out;
  }

 private:
  std::uint32_t state;
};

class MutatedFiles : public test::RunningLibrary {
 protected:
  static constexpr int kMutations = 48;

  void SetUp() override {
    RunningLibrary::SetUp();
    Start();
  }

  Bytes PackedPayload(const std::string& path, std::int32_t magic) const {
    MemoryStream* stream = ReadPackedFile(Text(path), magic);
    EXPECT_NE(stream, nullptr);
    if (!stream) return {};
    Bytes payload(stream->GetData(), stream->GetData() + stream->GetSize());
    stream->Destroy();
    return payload;
  }

  // Both the file as it lies on disk and its payload packed again, each mutated.
  template <typename Check>
  void ForEachMutation(const std::string& path, std::int32_t magic, std::uint32_t seed, Check check) {
    const Bytes file = ReadBytes(path);
    const Bytes payload = PackedPayload(path, magic);
    Mutations mutations(seed);
    for (int i = 0; i < kMutations; ++i) {
      if (i % 2 == 0) {
        WriteBytes(path, mutations.Apply(file, i / 2));
      } else {
        ASSERT_TRUE(WritePacked(path, mutations.Apply(payload, i / 2), magic));
      }
      const Bytes written = ReadBytes(path);
      check(written, i);
    }
  }
};

TEST_F(MutatedFiles, ScenesOpenWholeOrNotAtAll) {
  DocumentScene* scene = Current();
  for (const char16_t* name : {u"Left", u"Right", u"Top"}) AddGroup(*scene, name);
  const std::string path = PathOf("scene.vnt");
  AnswerDialog(path);
  ASSERT_TRUE(SaveDocument(scene, false));
  // Changed, so that no open replaces it as an untouched new document.
  scene->SetModified(true);
  const std::string copy = PathOf("copy.vnt");
  std::filesystem::copy_file(path, copy);
  ForEachMutation(copy, kSceneMagic, 7, [&](const Bytes&, int i) {
    const std::int32_t count = DocumentCount();
    Document* current = library->currentDocument;
    // The answer to the box a failed open shows; an open that succeeds leaves it to the pump.
    Press(VK_RETURN);
    const bool read = OpenDocument(Text(copy));
    VirtualScreen::Pump();
    if (!read) {
      EXPECT_EQ(DocumentCount(), count) << i;
      EXPECT_EQ(library->currentDocument, current) << i;
      return;
    }
    DocumentScene* opened = Current();
    opened->FinishSceneEdit();
    EXPECT_GE(opened->GetFramesPerSecond(), 1);
    EXPECT_TRUE(CloseDocument(opened, false));
    library->SetCurrentDocument(current);
  });
}

TEST_F(MutatedFiles, ConfigurationsThatCannotBeReadStayOnDisk) {
  ForEachMutation(AppData("Vantor.config"), kConfigMagic, 11, [&](const Bytes& written, int i) {
    Press(VK_RETURN);
    const bool loaded = LoadConfigFile();
    VirtualScreen::Pump();
    EXPECT_EQ(IsConfigFileKept(), !loaded) << i;
    if (!loaded) {
      EXPECT_FALSE(SaveConfigFile()) << i;
      EXPECT_EQ(ReadBytes(AppData("Vantor.config")), written) << i;
    }
    ASSERT_NE(library->general->GetAttributes(), nullptr);
    library->general->GetRecentFileCount();
  });
}

TEST_F(MutatedFiles, PresetsThatCannotBeReadStayOnDisk) {
  ForEachMutation(AppData("Vantor.presets"), kPresetsMagic, 13, [&](const Bytes& written, int i) {
    // As at start-up: a store that has read nothing yet.
    delete library->presets;
    library->presets = new PresetStore;
    Press(VK_RETURN);
    const bool loaded = LoadProgramPresets();
    VirtualScreen::Pump();
    EXPECT_EQ(library->presets->IsLoaded(), loaded) << i;
    if (!loaded) {
      EXPECT_FALSE(SaveProgramPresets()) << i;
      EXPECT_EQ(ReadBytes(AppData("Vantor.presets")), written) << i;
    }
  });
}

}  // namespace
}  // namespace QEL
