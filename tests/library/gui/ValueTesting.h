#pragma once
// What the value-control tests share: a document whose auto-key mode and current frame the
// test sets, and the program services that make it the current one.
#include <cstdint>

#include "library/core/ProgramServices.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/ManagerHistory.h"

namespace QEL {

struct KeyDocument : Document {
  explicit KeyDocument(std::int32_t frame) : attributes(u"Document", 0), library(this) {
    attributes.SetInt32(kCurrentFrameId, frame);
  }
  String GetClassName() const override { return u"KeyDocument"; }
  ClassLibrary* GetClassLibrary() override { return &library; }
  ManagerHistory* GetHistory() override { return &history; }
  DataContainer* GetAttributes() override { return &attributes; }
  bool IsAutoKeyOn() const override { return autoKey; }
  DataContainer attributes;
  ManagerHistory history;
  ClassLibrary library;
  bool autoKey = false;
};

struct DocumentServices final : ProgramServices {
  Document* GetCurrentDocument() const override { return document; }
  Document* document = nullptr;
};

}  // namespace QEL
