#pragma once
// ASCII FBX files of one chain of Null models, each the child of the one before and placed
// one unit above it, for the tests and benchmarks of deep hierarchies.
#include <cstdint>
#include <string>

namespace QEL::test {

// With frames > 0 the file has a stack of that many frames at 30 frames a second; with a
// keyed level as well, a curve moves that level's model from x 0 to x 10 over the stack.
inline std::string FbxChainFile(int levels, int frames = 0, int keyedLevel = -1) {
  constexpr std::int64_t kTicksPerFrame = 46186158000LL / 30;
  const std::int64_t stop = frames > 0 ? (frames - 1) * kTicksPerFrame : 0;
  std::string text = "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n";
  text += "GlobalSettings:  {\n\tVersion: 1000\n\tProperties70:  {\n\t\tP: \"TimeMode\", \"enum\", \"\", \"\",6\n";
  text += "\t\tP: \"TimeSpanStop\", \"KTime\", \"Time\", \"\"," + std::to_string(stop) + "\n\t}\n}\n";
  text += "Objects:  {\n";
  for (int i = 0; i < levels; ++i) {
    text += "\tModel: " + std::to_string(1000 + i) + ", \"Model::Level" + std::to_string(i) +
            "\", \"Null\" {\n\t\tVersion: 232\n\t\tProperties70:  {\n"
            "\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",0,1,0\n\t\t}\n\t}\n";
  }
  const bool keyed = frames > 0 && keyedLevel >= 0 && keyedLevel < levels;
  if (frames > 0) {
    text += "\tAnimationStack: 10, \"AnimStack::Take\", \"\" {\n\t\tProperties70:  {\n"
            "\t\t\tP: \"LocalStop\", \"KTime\", \"Time\", \"\"," + std::to_string(stop) + "\n\t\t}\n\t}\n";
    text += "\tAnimationLayer: 11, \"AnimLayer::Base\", \"\" {\n\t}\n";
  }
  if (keyed) {
    text += "\tAnimationCurveNode: 12, \"AnimCurveNode::T\", \"\" {\n\t\tProperties70:  {\n"
            "\t\t\tP: \"d|X\", \"Number\", \"\", \"A\",0\n\t\t\tP: \"d|Y\", \"Number\", \"\", \"A\",1\n"
            "\t\t\tP: \"d|Z\", \"Number\", \"\", \"A\",0\n\t\t}\n\t}\n";
    text += "\tAnimationCurve: 13, \"AnimCurve::\", \"\" {\n\t\tKeyTime: *2 {\n\t\t\ta: 0," + std::to_string(stop) +
            "\n\t\t}\n\t\tKeyValueFloat: *2 {\n\t\t\ta: 0,10\n\t\t}\n\t}\n";
  }
  text += "}\nConnections:  {\n\tC: \"OO\",1000,0\n";
  for (int i = 1; i < levels; ++i) text += "\tC: \"OO\"," + std::to_string(1000 + i) + "," + std::to_string(999 + i) + "\n";
  if (frames > 0) text += "\tC: \"OO\",11,10\n";
  if (keyed) {
    text += "\tC: \"OO\",12,11\n\tC: \"OP\",12," + std::to_string(1000 + keyedLevel) + ", \"Lcl Translation\"\n";
    text += "\tC: \"OP\",13,12, \"d|X\"\n";
  }
  text += "}\n";
  return text;
}

}  // namespace QEL::test
