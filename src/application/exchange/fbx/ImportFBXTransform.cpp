/*
 * Carries placement and animation of FBX nodes into the program's transform attributes. A node's
 * global matrix is mirrored in z, made relative to its mirrored parent and split into translation,
 * Euler angles and scale. ConvertTransform writes the pose at time 0 and queues animated nodes;
 * BakeTransforms samples the queue and sets a key per frame. During a scene walk the queue waits
 * for a common bake, so that nodes share the global matrices of a frame; outside a walk it is
 * baked at once.
 */
#include "application/exchange/fbx/ImportFBX.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "library/data/AnimationTrack.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/nodes/Node.h"
#include "platform/fbx/FbxSdk.h"

namespace QEL {

namespace {

constexpr double kHalfTurn = 180.0;
constexpr double kFullTurn = 360.0;
constexpr std::int32_t kBakedKeyFlags = AnimationKey::kFlagSmooth | AnimationKey::kFlagNew;
constexpr std::int32_t kBakedKeyCornerFlag = 0x80;
constexpr std::int32_t kFamilyMask = 0xFF00;
constexpr std::int32_t kCameraFamily = 0x1200;

struct Placement {
  Vector translation;
  Vector rotation;
  Vector scale;
};

// Expects the axes in the first three columns and the translation in the fourth. The factor
// changes distances, but neither angles nor proportions, so it is applied to the translation
// alone.
Placement PlacementOf(const Matrix& m, double scale) {
  Placement p;
  p.translation = Vector{m.m[0][3] * scale, m.m[1][3] * scale, m.m[2][3] * scale, 1.0};
  p.rotation = m.GetEulerAnglesOrthonormal(kEulerXYZ);
  const auto columnLength = [&m](int c) {
    return std::sqrt(m.m[0][c] * m.m[0][c] + m.m[1][c] * m.m[1][c] + m.m[2][c] * m.m[2][c]);
  };
  p.scale = Vector{columnLength(0), columnLength(1), columnLength(2), 0.0};
  return p;
}

void WriteVector(Data* value, const Vector& vector) {
  if (value) value->SetVector(vector);
}

// The false argument asks the SDK for existing curves without creating them; a curve created by
// the question would make a still node look animated.
bool HasChannelCurve(FbxProperty& property, FbxAnimLayer* layer) {
  return property.GetCurve(layer, "X", false) || property.GetCurve(layer, "Y", false) ||
         property.GetCurve(layer, "Z", false);
}

bool HasCurveNodes(const FbxProperty& property) {
  const FbxPropertySlot* slot = property.Slot();
  return slot && !slot->curveNodes.empty();
}

// Keeps consecutive frames of one axis within half a turn of each other, so that a turn
// through 180 degrees keys on instead of jumping back a whole turn.
struct AngleUnwrap {
  // Raw angles of 170, 179 and -179 come out as 170, 179 and 181: the last differs from 179 by
  // -358, so the offset grows to 360 and stays for the frames that follow. One correction a step
  // is enough while raw angles lie between -180 and 180.
  double Next(double raw) {
    double angle = raw + offset;
    if (started) {
      const double delta = angle - previous;
      if (delta > kHalfTurn) {
        offset -= kFullTurn;
        angle -= kFullTurn;
      } else if (delta < -kHalfTurn) {
        offset += kFullTurn;
        angle += kFullTurn;
      }
    }
    started = true;
    previous = angle;
    return angle;
  }

  double offset = 0.0;
  double previous = 0.0;
  bool started = false;
};

}  // namespace

// The SDK keeps the translation in its fourth row, the program in the fourth column, so row and
// column are swapped. The last row stays 0, 0, 0, 1 from the identity.
Matrix ImportFBX::ToMatrix(const FbxAMatrix& matrix) {
  Matrix result = Matrix::Identity();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) result.m[r][c] = matrix.Get(c, r);
  }
  return result;
}

FbxAMatrix ImportFBX::MirrorZ(const FbxAMatrix& matrix) {
  // Each part that is not finite takes its default alone, so that a bad rotation leaves the
  // translation and the scale as they are.
  FbxVector4 t = matrix.GetT();
  // The quaternion is replaced as a whole, since its four components mean nothing apart;
  // translation and scale are mended per component.
  FbxQuaternion q = matrix.GetQ();
  FbxVector4 s = matrix.GetS();
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(q[i])) {
      q = FbxQuaternion();
      break;
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(t[i])) t[i] = 0.0;
    if (!std::isfinite(s[i])) s[i] = 1.0;
  }
  t[2] = -t[2];
  // Mirroring in z reverses turns about x and y and keeps those about z, which gives (-x, -y, z,
  // w). Negating all four components leaves the rotation the same, so (x, y, -z, -w) is set
  // instead.
  q[2] = -q[2];
  q[3] = -q[3];
  FbxAMatrix result;
  result.SetTQS(t, q, s);
  return result;
}

FbxAMatrix ImportFBX::GetGeometricMatrix(FbxNode* node) {
  if (!node) return FbxAMatrix();
  return FbxAMatrix(node->GetGeometricTranslation(FbxNode::eSourcePivot),
                    node->GetGeometricRotation(FbxNode::eSourcePivot),
                    node->GetGeometricScaling(FbxNode::eSourcePivot));
}

// Nodes with no animation of their own or above them stay in one table for the cache's lifetime;
// the others are kept for one time. The reference returned may point into that second table, which
// a call with another time clears, so copy the matrix before asking again.
const FbxAMatrix& ImportFBXGlobalCache::Get(FbxNode* node, FbxTime at, FbxAnimEvaluator* evaluator) {
  static const Entry kTop{FbxAMatrix(), true};
  if (!node || !evaluator) return kTop.global;
  if (!started || at.Get() != time) {
    moving.clear();
    time = at.Get();
    started = true;
  }
  // Up to the nearest node already known, then down again, each from its parent.
  uncached.clear();
  const Entry* above = &kTop;
  for (FbxNode* n = node; n; n = n->GetParent()) {
    auto known = still.find(n);
    if (known == still.end()) {
      known = moving.find(n);
      if (known == moving.end()) {
        uncached.push_back(n);
        continue;
      }
    }
    above = &known->second;
    break;
  }
  // The list runs from the node upwards, so it is walked backwards: with only the root known, a
  // hand and its arm are collected in that order, and the arm is computed first.
  for (auto n = uncached.rbegin(); n != uncached.rend(); ++n) {
    const bool unanimated = !HasCurveNodes((*n)->LclTranslation) && !HasCurveNodes((*n)->LclRotation) &&
                            !HasCurveNodes((*n)->LclScaling);
    // A node counts as still only if its parent does: an unanimated hand on a moving arm changes
    // its global place from frame to frame.
    Entry entry{above->global * evaluator->GetNodeLocalTransform(*n, at, FbxNode::eSourcePivot, false, false),
                above->still && unanimated};
    above = &((entry.still ? still : moving)[*n] = entry);
  }
  return above->global;
}

FbxAMatrix ImportFBX::GetGlobalWithGeometry(FbxNode* node, FbxTime time, FbxAnimEvaluator* evaluator,
                                            ImportFBXGlobalCache* cache) {
  if (!node || !evaluator) return FbxAMatrix();
  const FbxAMatrix global = cache ? cache->Get(node, time, evaluator)
                                  : evaluator->GetNodeGlobalTransform(node, time, FbxNode::eSourcePivot, false, false);
  return global * GetGeometricMatrix(node);
}

bool ImportFBX::GetLocalMatrix(FbxNode* node, FbxTime time, FbxAnimEvaluator* evaluator, bool isLight,
                               Matrix& local, ImportFBXGlobalCache* cache, bool isCamera) {
  const FbxAMatrix global = GetGlobalWithGeometry(node, time, evaluator, cache);
  const FbxVector4 scaling = global.GetS();
  // A zero scale leaves no axis to read an angle from. The identity is set before returning,
  // because BakeTransforms ignores the result and uses the matrix regardless.
  if (scaling[0] == 0.0 || scaling[1] == 0.0 || scaling[2] == 0.0) {
    local = Matrix::Identity();
    return false;
  }
  FbxNode* parent = node ? node->GetParent() : nullptr;
  // The parent was itself placed with its geometric offset, so the offset belongs in here too;
  // without it the children would be shifted by that amount.
  const FbxAMatrix parentGlobal = parent ? GetGlobalWithGeometry(parent, time, evaluator, cache) : FbxAMatrix();
  // With the parent at z 10 and the node at z 15, the mirrored places are -10 and -15 and the
  // relative one is -5.
  FbxAMatrix relative = MirrorZ(parentGlobal).Inverse() * MirrorZ(global);
  if (isLight) {
    // Lights of the file aim along another axis than the program's.
    FbxAMatrix aim;
    // Multiplied on the right, the turn acts in the light's own axes and leaves its position
    // alone. It takes z onto minus y.
    aim.SetR(FbxVector4(90.0, 0.0, 0.0));
    relative = relative * aim;
  }
  if (isCamera) {
    // The file's cameras look along their x axis, the program's along z; up is y for both.
    FbxAMatrix aim;
    // This quarter turn takes z onto x and keeps y, so the program's view direction lands on the
    // file's.
    aim.SetR(FbxVector4(0.0, 90.0, 0.0));
    relative = relative * aim;
  }
  local = ToMatrix(relative);
  return true;
}

void ImportFBX::ConvertTransform(FbxNode* node, Node* target, FbxAnimEvaluator* evaluator, FbxAnimStack* stack,
                                 FbxAnimLayer* layer) {
  if (!node || !target) return;
  DataContainer* group = target->GetAttributes();
  DataContainer* xform = target->GetXFormAttributes();
  if (!group || !xform) return;
  const FbxNodeAttribute* attribute = node->GetNodeAttribute();
  const bool isLight = attribute && attribute->GetAttributeType() == FbxNodeAttribute::eLight;
  // Only the camera itself turns: a group that takes a camera's place keeps the node's axes,
  // which its children are placed in.
  const bool isCamera = (target->GetClassId() & kFamilyMask) == kCameraFamily;

  Data* translation = xform->Find(Node::kTranslationId);
  Data* rotation = xform->Find(Node::kRotationId);
  Data* scaling = xform->Find(Node::kScaleId);

  Matrix local;
  const bool valid = GetLocalMatrix(node, FbxTime(0), evaluator, isLight, local, inWalk ? &startGlobals : nullptr, isCamera);
  const Placement still = PlacementOf(local, scale);
  WriteVector(translation, still.translation);
  WriteVector(rotation, still.rotation);
  WriteVector(scaling, still.scale);
  // The identity pose is already written. The node is hidden in editor and renderer, since it
  // would otherwise show at full size, and it gets no keys.
  if (!valid) {
    group->SetBool(Node::kVisibleEditorId, false);
    group->SetBool(Node::kVisibleRendererId, false);
    return;
  }

  if (!options[kOptionAnimation] || !stack || !layer) return;

  if (bakeAllowed) {
    FbxAnimCurve* visibility = node->Visibility.GetCurve(layer, nullptr, true);
    BakeCurve(visibility, group->Find(Node::kVisibleEditorId));
    BakeCurve(visibility, group->Find(Node::kVisibleRendererId));

    // A node without curves of its own keeps its place relative to its parent at every
    // frame, so it gets no keys and no work per frame.
    ImportFBXBake bake;
    // The queue holds plain pointers, so the node and its target must live until BakeTransforms
    // has run.
    bake.node = node;
    bake.target = target;
    bake.isLight = isLight;
    bake.isCamera = isCamera;
    // The flag also requires that the value exists, which lets BakeTransforms add keys without
    // testing the pointer.
    bake.translation = HasChannelCurve(node->LclTranslation, layer) && translation;
    bake.rotation = HasChannelCurve(node->LclRotation, layer) && rotation;
    bake.scale = HasChannelCurve(node->LclScaling, layer) && scaling;
    if (bake.translation || bake.rotation || bake.scale) bakes.push_back(bake);
    if (!inWalk) BakeTransforms(evaluator, stack);
  }

  ConvertVertexCache(node, target);
}

void ImportFBX::BakeTransforms(FbxAnimEvaluator* evaluator, FbxAnimStack* stack) {
  if (bakes.empty() || !stack) return;
  const std::int64_t duration = GetFrameDuration();
  const std::int64_t first = TicksToFrame(stack->LocalStart.Get().Get());
  const std::int64_t last = TicksToFrame(stack->LocalStop.Get().Get());
  // Three per queued node, for x, y and z: the second node uses entries 3, 4 and 5. They live
  // outside the frame loop because they compare with the frame before.
  std::vector<AngleUnwrap> unwrap(bakes.size() * 3);
  ImportFBXGlobalCache globals;
  // Frames form the outer loop because the cache drops its moving matrices when the time changes;
  // this way nodes under a common parent share its matrix.
  for (std::int64_t frame = first; frame <= last; ++frame) {
    const FbxTime time(static_cast<FbxLongLong>(static_cast<double>(frame) * static_cast<double>(duration)));
    const auto key = static_cast<std::int32_t>(frame);
    for (std::size_t i = 0; i < bakes.size(); ++i) {
      const ImportFBXBake& bake = bakes[i];
      DataContainer* xform = bake.target->GetXFormAttributes();
      Matrix local;
      GetLocalMatrix(bake.node, time, evaluator, bake.isLight, local, &globals, bake.isCamera);
      Placement at = PlacementOf(local, scale);
      at.rotation.x = unwrap[3 * i].Next(at.rotation.x);
      at.rotation.y = unwrap[3 * i + 1].Next(at.rotation.y);
      at.rotation.z = unwrap[3 * i + 2].Next(at.rotation.z);
      Data* translation = xform->Find(Node::kTranslationId);
      Data* rotation = xform->Find(Node::kRotationId);
      Data* scaling = xform->Find(Node::kScaleId);
      // The values are written before AddKey, which takes no value of its own and keys what the
      // attribute holds.
      WriteVector(translation, at.translation);
      WriteVector(rotation, at.rotation);
      WriteVector(scaling, at.scale);
      if (bake.translation) translation->AddKey(key, true);
      if (bake.rotation) rotation->AddKey(key, true);
      if (bake.scale) scaling->AddKey(key, true);
    }
  }
  for (const ImportFBXBake& bake : bakes) {
    DataContainer* xform = bake.target->GetXFormAttributes();
    for (std::int32_t id : {Node::kTranslationId, Node::kRotationId, Node::kScaleId}) {
      // Tracks are bound after the last key is in. Clearing the queue afterwards keeps a later
      // call from keying the same nodes again.
      if (Data* value = xform->Find(id)) value->BindTracks();
    }
  }
  bakes.clear();
}

void ImportFBX::BakeCurve(FbxAnimCurve* curve, Data* value) {
  if (!curve || !value) return;
  const int count = curve->KeyGetCount();
  AnimationTrack* track = value->GetTrack(0);
  if (count == 0 || !track) return;
  const double fps = GetFrameRate();
  const std::int64_t first = TicksToFrame(curve->KeyGetTime(0).Get());
  const std::int64_t last = TicksToFrame(curve->KeyGetTime(count - 1).Get());
  // The range counts both ends, so a curve of exactly kBakeLimit frames still passes; one frame
  // more is refused before a key is set.
  if (last - first >= kBakeLimit) {
    const std::string frames = std::to_string(last - first + 1);
    const std::string limit = std::to_string(kBakeLimit);
    AddMessage(String::FromUtf8(("ERROR: A curve of " + frames + " frames is too long to bake (limit " + limit +
                                 " frames).")
                                    .c_str()));
    return;
  }
  int hint = 0;
  for (std::int64_t frame = first; frame <= last; ++frame) {
    FbxTime time;
    time.SetSecondDouble(static_cast<double>(frame) / fps);
    const int before = hint;
    const float sample = curve->Evaluate(time, &hint);
    AnimationKey key;
    key.frame = static_cast<std::int32_t>(frame);
    key.value = static_cast<double>(sample);
    key.inDx = key.outDx = key.inDy = key.outDy = 0.0;
    key.flags = kBakedKeyFlags;
    // Evaluate moves the hint along the source keys, so a changed hint means that the sample has
    // entered another stretch of the curve. Those frames are marked, as are the first and the
    // last.
    if (hint != before || frame == first || frame == last) key.flags |= kBakedKeyCornerFlag;
    track->SetKey(key);
  }
}

}  // namespace QEL
