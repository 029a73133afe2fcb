#pragma once
// The base of the interactive tools and the per-document tool manager. The tools come with
// their own subsystem; until then a document has no tools and no current tool.
#include <cstdint>

#include "library/core/Array.h"

namespace QEL {

class Document;

class Tool {
 public:
  virtual ~Tool() = default;
  // Forgets the interaction in progress.
  virtual void Reset() {}
  virtual bool IsEnabled() const { return true; }
  virtual std::int32_t GetClassId() const { return 0; }
};

class ManagerTool {
 public:
  // Makes one tool of every tool class for the document and makes the default one current.
  void CreateTools(Document* document);
  // Rebuilds the list from the document's tool objects.
  void CollectTools(Document* document);
  Tool* GetCurrentTool() const { return currentTool; }
  // Null when the document has no tool of the class.
  Tool* FindTool(std::int32_t classId) const;
  void SetCurrentTool(Tool* tool, bool notify);

 private:
  Array<Tool*> tools;
  Tool* currentTool = nullptr;
};

// The tool class a tool command selects, -1 for other commands.
std::int32_t GetToolTypeForCommand(std::int32_t commandId);

}  // namespace QEL
