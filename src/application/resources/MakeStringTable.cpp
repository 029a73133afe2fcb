// Writes the string table file from its text source, so that the table holds the texts
// kept in the repository: MakeStringTable <strings.txt> <Vantor.strings>.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "library/core/File.h"
#include "library/core/MemoryStream.h"
#include "library/core/StringTable.h"

namespace {

using QEL::String;
using QEL::StringNode;

// Strips blanks only. A tab counts as content, so a line indented with a tab gets depth 1 and is
// then refused, because its keyword starts with the tab.
std::string Trim(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// Base 0 lets the prefix choose the notation: "16" and "0x10" both give 16, while "010" gives 8.
// The whole text must be used up, so "12x" is refused, and id is left untouched on failure.
bool ParseId(const std::string& text, std::int32_t& id) {
  if (text.empty()) return false;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 0);
  if (*end != 0 || value < INT32_MIN || value > INT32_MAX) return false;
  id = static_cast<std::int32_t>(value);
  return true;
}

// One line into a new node; null with a reason when the line is not a node.
StringNode* ParseNode(const std::string& line, std::string& reason) {
  // For "entry 12 Open | Open file" the blanks at 5 and 8 cut out the keyword "entry" and the id
  // "12"; the rest is split at its bars. Two blanks after the keyword leave an empty id, which
  // ParseId refuses.
  std::size_t keywordEnd = line.find(' ');
  std::size_t idEnd = keywordEnd == std::string::npos ? std::string::npos : line.find(' ', keywordEnd + 1);
  if (idEnd == std::string::npos) {
    reason = "expected a keyword, an id and a name";
    return nullptr;
  }
  std::string keyword = line.substr(0, keywordEnd);
  std::int32_t id = 0;
  if (!ParseId(line.substr(keywordEnd + 1, idEnd - keywordEnd - 1), id)) {
    reason = "the id is not a number";
    return nullptr;
  }
  std::vector<std::string> fields;
  std::string rest = line.substr(idEnd + 1);
  // Adds one field more than there are bars, so fields[0] exists even for an empty rest, and a bar
  // at the end adds an empty last field.
  for (std::size_t start = 0;;) {
    std::size_t bar = rest.find('|', start);
    fields.push_back(Trim(rest.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  if (fields[0].empty()) {
    reason = "the name is missing";
    return nullptr;
  }
  String name = String::FromUtf8(fields[0].c_str());
  // An entry with more than three fields falls through to the field count check below, which gives
  // it the right reason.
  if (keyword == "entry" && fields.size() <= 3) {
    String text = fields.size() > 1 ? String::FromUtf8(fields[1].c_str()) : String();
    String tooltip = fields.size() > 2 ? String::FromUtf8(fields[2].c_str()) : String();
    return new QEL::StringEntry(id, name, String(), text, tooltip);
  }
  if (fields.size() != 1) {
    reason = "too many fields";
    return nullptr;
  }
  if (keyword == "group") return new QEL::StringGroup(id, name);
  if (keyword == "class") return new QEL::StringClass(id, name);
  reason = "unknown keyword \"" + keyword + "\"";
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <strings.txt> <Vantor.strings>\n", argv[0]);
    return 2;
  }
  std::ifstream source(argv[1]);
  if (!source) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
    return 1;
  }
  QEL::StringGroup root(0, u"Root");
  // The node last made at each depth; a line hangs below the one at the depth above it.
  std::vector<StringNode*> open{&root};
  std::string line;
  for (int number = 1; std::getline(source, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string content = Trim(line);
    if (content.empty() || content[0] == '#') continue;
    // Measured on the untrimmed line, since the trimmed content has lost its indent. No blanks
    // give depth 1, directly below the root; two give depth 2.
    std::size_t indent = line.find_first_not_of(' ');
    std::size_t depth = indent / 2 + 1;
    std::string reason;
    // With the root and one group open, depth 2 is accepted but depth 3 is refused, since no node
    // stands at depth 2 to carry it. A refusal here leaves the reason empty, which is how the next
    // line tells it from an error of ParseNode.
    StringNode* node = indent % 2 == 0 && depth <= open.size() ? ParseNode(content, reason) : nullptr;
    if (reason.empty() && !node) reason = "indented by two blanks per level below its parent";
    if (!node) {
      std::fprintf(stderr, "%s:%d: %s\n", argv[1], number, reason.c_str());
      return 1;
    }
    // Drops the nodes at this depth and deeper, so the last one left is the parent. With root, A
    // and B open, a line at depth 2 leaves root and A, goes below A and then takes B's place. The
    // depth check above keeps this from growing the list with null pointers.
    open.resize(depth);
    open.back()->AddChild(node);
    open.push_back(node);
  }
  QEL::MemoryStream stream;
  // The tree is written to memory first, so the output file is not touched when that step fails.
  if (!root.Write(stream) || !QEL::WritePackedFile(String::FromUtf8(argv[2]), &stream, QEL::PackedMagic("vnts"))) {
    std::fprintf(stderr, "%s: %s\n", argv[2], String(QEL::StringTable::kSaveFailedText).ToUtf8().c_str());
    return 1;
  }
  return 0;
}
