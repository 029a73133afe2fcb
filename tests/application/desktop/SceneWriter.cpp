/*
 * Builds a scene through the program's own create, material and save code and writes it to a path.
 * The work runs in a forked child that reports success through its exit code, so the caller's
 * virtual screen, dialogs and library stay untouched.
 */
#include "SceneWriter.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "application/DocumentCommands.h"
#include "application/Library.h"
#include "application/ObjectCreation.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/nodes/Node.h"
#include "library/shading/MaterialUniversal.h"
#include "library/view/MaterialDrop.h"
#include "platform/mfc/FileDialog.h"
#include "platform/win32/ui/VirtualScreen.h"
#include "support/ConfigFolder.h"

namespace {

bool WriteInThisProcess(const std::string& path, const std::vector<PlacedObject>& objects) {
  using namespace QEL;
  VirtualScreen::Reset();
  CFileDialog::ClearAnswers();
  const std::filesystem::path folder = test::UseFreshConfigFolder("vantor-scene-writer");
  bool written = false;
  {
    Library library;
    if (library.Startup(nullptr)) {
      written = true;
      for (const PlacedObject& object : objects) {
        Node* node = Node::FromObject(CreateObjectByCommand(object.command, -1, true));
        DataContainer* xform = node ? node->GetXFormAttributes() : nullptr;
        // One failure keeps written false for the rest of the loop. The remaining objects are
        // still tried, but the save is then skipped.
        written = written && xform;
        if (xform) xform->SetVector(Node::kTranslationId, Vector{object.x, object.y, object.z, 1.0});
        if (node && object.material > 0) {
          MaterialUniversal* material = MaterialUniversal::Create(library.currentDocument);
          DataContainer* group = material ? material->GetLevel2Attributes() : nullptr;
          written = written && group;
          if (!group) continue;
          library.currentDocument->GetClassLibrary()->AddObject(material, nullptr);
          // The shift binds tighter than the mask: for 0xFF8000 the shifts 16, 8 and 0 give 255,
          // 128 and 0, thus 1.0, about 0.502 and 0.0.
          const auto channel = [&](int shift) { return (object.material >> shift & 0xFF) / 255.0; };
          group->SetColor(MaterialUniversal::kDiffuseColorId, Color{channel(16), channel(8), channel(0), 1.0});
          AssignDroppedMaterial(material, node, false, library);
        }
      }
      // Queued before the save, which takes its path from the file dialog's answer.
      CFileDialog::QueueAnswer(std::u16string(path.begin(), path.end()));
      written = written && SaveDocument(library.currentDocument, false);
      library.Shutdown();
    }
  }
  // The error code overload keeps a failed cleanup from throwing or changing the result.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return written;
}

}  // namespace

bool WriteScene(const std::string& path, const std::vector<PlacedObject>& objects) {
  const pid_t child = fork();
  if (child < 0) return false;
  // _exit leaves without running the exit handlers or flushing the stdio buffers copied from the
  // parent.
  if (child == 0) _exit(WriteInThisProcess(path, objects) ? 0 : 1);
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  // A normal exit with code 0 isn't enough; the file must also exist.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::filesystem::is_regular_file(path);
}
