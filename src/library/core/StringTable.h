#pragma once
// The texts of the user interface, looked up by class id and string id in a tree of
// groups, classes and entries loaded from "Vantor.strings" beside the program. Each entry
// holds one text and one tool tip per language.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/HashMap.h"
#include "library/core/String.h"
#include "library/core/StringPair.h"

namespace QEL {

class MemoryStream;

enum StringNodeKind : std::int32_t {
  StringNodeGroup = 0,
  StringNodeClass = 1,
  StringNodeEntry = 2,
};

class StringNode {
 public:
  // Trees deeper than this are refused when read: the program's own files nest five deep.
  static constexpr std::int32_t kMaxReadDepth = 32;

  StringNode(std::int32_t id, String name, String comment);
  StringNode(const StringNode&) = delete;
  StringNode& operator=(const StringNode&) = delete;
  virtual ~StringNode();

  virtual std::int32_t GetKind() const = 0;
  // Record: int32 version 1, id, flags, name, comment, int32 child count, then per child
  // its int32 kind and its own record.
  virtual bool Write(MemoryStream& stream) const;
  // Replaces id, flags, name and comment and appends the children read. A record that is
  // short, names an unknown kind, counts more children than its bytes can hold or nests
  // too deep is refused; the node then holds what was read before the fault.
  virtual bool Read(MemoryStream& stream);
  // Copies the kind-specific data of a node of the same kind.
  virtual bool CopyFrom(const StringNode& other);
  virtual StringNode* Clone() const;

  // A new empty node of the kind, or null for any other kind.
  static StringNode* CreateNode(std::int32_t kind);

  // Appends an owned child and becomes its parent; false (the child not taken) on failure.
  bool AddChild(StringNode* child);
  // Takes over the other's id, flags, name and comment and moves its children behind
  // this node's own: what reading the other's record into this node would have done.
  bool TakeRecord(StringNode& other);
  // Moves the other's children behind this node's own; false when storage runs out, with
  // those moved so far kept here.
  bool MoveChildren(StringNode& other);
  StringNode* FindChild(std::int32_t id) const;
  // Deletes the child with its subtree; false when it is not a child.
  bool DeleteChild(StringNode* child);
  void ClearMarks();

  std::int32_t GetId() const { return id; }
  void SetId(std::int32_t newId) { id = newId; }
  std::uint32_t GetFlags() const { return flags; }
  String GetName() const { return name; }
  void SetName(String newName) { name = static_cast<String&&>(newName); }
  const String& GetComment() const { return comment; }
  void SetComment(String newComment) { comment = static_cast<String&&>(newComment); }
  std::int32_t GetMark() const { return mark; }
  void SetMark(std::int32_t newMark) { mark = newMark; }
  // Whether the editor shows the node open; not part of the file.
  bool IsExpanded() const { return expanded; }
  void SetExpanded(bool value) { expanded = value; }
  StringNode* GetParent() const { return parent; }
  std::int32_t GetChildCount() const { return children.GetCount(); }
  StringNode* GetChild(std::int32_t index) const { return children[index]; }

 protected:
  // Bit 0: a text or tool tip of the entry was set.
  static constexpr std::uint32_t kFlagTextSet = 0x1;

  std::int32_t id;
  std::uint32_t flags = 0;
  String name;
  String comment;
  std::int32_t mark = 0;
  bool expanded = false;
  StringNode* parent = nullptr;
  ArrayPtr<StringNode> children;

 private:
  // How deep this node lies in the record being read, the root of the record at 0.
  std::int32_t readDepth = 0;
};

class StringGroup : public StringNode {
 public:
  StringGroup(std::int32_t id, String name) : StringNode(id, static_cast<String&&>(name), String()) {}
  std::int32_t GetKind() const override { return StringNodeGroup; }
};

class StringClass : public StringNode {
 public:
  StringClass(std::int32_t id, String name) : StringNode(id, static_cast<String&&>(name), String()) {}
  std::int32_t GetKind() const override { return StringNodeClass; }
};

class StringEntry : public StringNode {
 public:
  // No language slot.
  StringEntry();
  // One language slot holding the text and the tool tip.
  StringEntry(std::int32_t id, String name, String comment, String text, String tooltip);

  std::int32_t GetKind() const override { return StringNodeEntry; }
  // The node record, then int32 extra1, extra2, the slot capacity and count, and per slot
  // the text, the tool tip and the int32 value.
  bool Write(MemoryStream& stream) const override;
  bool Read(MemoryStream& stream) override;
  bool CopyFrom(const StringNode& other) override;

  // The empty String for a language without slot.
  String GetText(std::int32_t language) const;
  String GetTooltip(std::int32_t language) const;
  // Set the first language slot, made when there is none.
  bool SetText(String text);
  bool SetTooltip(String tooltip);

  std::int32_t GetExtra1() const { return extra1; }
  void SetExtra1(std::int32_t value) { extra1 = value; }
  std::int32_t GetExtra2() const { return extra2; }
  void SetExtra2(std::int32_t value) { extra2 = value; }
  std::int32_t GetLanguageCount() const { return languages.GetCount(); }
  const StringPair& GetLanguage(std::int32_t index) const { return languages[index]; }

 private:
  bool EnsureFirstSlot();

  std::int32_t extra1 = -1;
  std::int32_t extra2 = -1;
  Array<StringPair> languages;
};

class StringTable {
 public:
  // Why the last Load failed: a File error code, or kLoadDamaged for a payload that is
  // not a valid string tree.
  static constexpr std::int32_t kLoadDamaged = 100;
  static constexpr const char16_t* kFileName = u"Vantor.strings";
  static constexpr const char16_t* kSaveFailedText = u"The string file could not be created";
  // The legacy format's own magic, the bytes "STRL".
  static constexpr std::int32_t kLegacyMagic = 0x4C525453;

  // Loads "Vantor.strings" from the program's folder.
  StringTable();
  explicit StringTable(String path);
  StringTable(const StringTable&) = delete;
  StringTable& operator=(const StringTable&) = delete;
  ~StringTable();

  // Appends the file's tree under the root; a missing or damaged file leaves the table
  // as it was.
  bool Load(String path);
  // False when the file cannot be written; the caller shows kSaveFailedText.
  bool Save(String path) const;
  void IndexClasses(StringNode* node);
  // Forgets every indexed class and indexes the tree again: after nodes were deleted or
  // added, and after class ids changed.
  void RebuildClassIndex();
  StringClass* FindClass(std::int32_t classId);
  // The miss text "Not found - Class: 0x1510 ID: 0x0020" when the class or entry is absent.
  String GetText(std::int32_t classId, std::int32_t stringId);
  String GetTooltip(std::int32_t classId, std::int32_t stringId);

  // Appends the eight groups of a string file of the legacy edition under the root. On
  // failure nothing is added and failureText says why ("Corrupted or incorrect file." ...).
  bool ImportLegacyFile(String path, String& failureText);

  StringGroup* GetRoot() const { return root; }
  std::int32_t GetLanguage() const { return language; }
  void SetLanguage(std::int32_t newLanguage) { language = newLanguage; }
  std::int32_t GetLoadError() const { return loadError; }
  // The user's words for a load failure: "The file could not be open." and the like.
  static String GetLoadErrorText(std::int32_t error);

 private:
  StringEntry* FindEntry(std::int32_t classId, std::int32_t stringId);

  StringGroup* root;
  std::int32_t language = 0;
  StringClass* lastClass = nullptr;
  HashMap<StringClass> classes;
  std::int32_t loadError = 0;
};

}  // namespace QEL
