/*
 * Each class pairs a kind number with the values its drawing code needs, fixed at construction and
 * readable only through getters. A reader asks GetKind first and then downcasts to the matching
 * class. None of the constructors sets the base's sort key, position or resource id, so an event
 * starts with SortDefault and resource id -1 until its maker calls the setters. Nodes, meshes and
 * curves are held as borrowed pointers and must outlive the event, while colours, vectors and
 * matrices are copied into it.
 */
#pragma once
// The API-neutral render-event kinds: what each kind carries, whatever engine draws it. The
// Direct3D 11 kinds derive from these and add how they draw.
#include <cstdint>

#include "library/core/Color.h"
#include "library/core/Matrix.h"
#include "library/d3d/d3d11/D3DRenderEvent.h"

namespace QEL {

// Declarations are enough here because the events only store pointers to these classes and never
// look inside them.
class CustomDataCurve;
class CustomDataSurfacePoly;
class Node;
class NodeEnvironment;
class NodeSurface;

// Selection states of the drawing kinds, as the viewport gives them.
enum D3DSelectionState : std::int32_t {
  // The states are exclusive values, not bits, so they must be compared and not masked.
  SelectionNone = 0,
  SelectionSelected = 1,
  SelectionDescendant = 2,
  SelectionAncestor = 3,
};

// Draws nothing; no drawing code reads the three values.
class D3DRenderEventState : public D3DRenderEvent {
 public:
  D3DRenderEventState(std::int32_t a, std::int32_t b, std::int64_t c) : a(a), b(b), c(c) {}
  std::int32_t GetKind() const override { return KindState; }
  std::int32_t GetA() const { return a; }
  std::int32_t GetB() const { return b; }
  std::int64_t GetC() const { return c; }

 private:
  std::int32_t a, b;
  std::int64_t c;
};

// Highlighting is kept apart from the selection state, so a surface can be selected and
// highlighted at once. The event does not delete the node.
class D3DRenderEventSurface : public D3DRenderEvent {
 public:
  D3DRenderEventSurface(NodeSurface* node, std::int32_t selectionState, bool build, bool highlight)
      : node(node), selectionState(selectionState), build(build), highlight(highlight) {}
  std::int32_t GetKind() const override { return KindSurface; }
  NodeSurface* GetNode() const { return node; }
  std::int32_t GetSelectionState() const { return selectionState; }
  bool GetBuildFlag() const { return build; }
  bool IsHighlighted() const { return highlight; }

 private:
  NodeSurface* node;
  std::int32_t selectionState;
  bool build, highlight;
};

// The mesh is borrowed and const: the overlay can read the edited mesh but not change it through
// this event. Normals and centres are separate switches, free to combine with any overlay type.
class D3DRenderEventSurfaceEdit : public D3DRenderEvent {
 public:
  // Overlay types: 0 the edited mesh, 1 mirror preview, 2 subdivision preview, 3 channel-4 colours.
  D3DRenderEventSurfaceEdit(const CustomDataSurfacePoly* mesh, bool faceNormals, bool faceCenters, std::int32_t overlayType)
      : mesh(mesh), faceNormals(faceNormals), faceCenters(faceCenters), overlayType(overlayType) {}
  std::int32_t GetKind() const override { return KindSurfaceEdit; }
  const CustomDataSurfacePoly* GetMesh() const { return mesh; }
  bool ShowsFaceNormals() const { return faceNormals; }
  bool ShowsFaceCenters() const { return faceCenters; }
  std::int32_t GetOverlayType() const { return overlayType; }

 private:
  const CustomDataSurfacePoly* mesh;
  bool faceNormals, faceCenters;
  std::int32_t overlayType;
};

// Unlike the surface event this holds a plain Node, so the type does not promise a curve node and
// the drawing code has to find out for itself.
class D3DRenderEventCurve : public D3DRenderEvent {
 public:
  D3DRenderEventCurve(Node* node, std::int32_t selectionState, bool second, bool highlight)
      : node(node), selectionState(selectionState), second(second), highlight(highlight) {}
  std::int32_t GetKind() const override { return KindCurve; }
  Node* GetNode() const { return node; }
  std::int32_t GetSelectionState() const { return selectionState; }
  bool GetSecondFlag() const { return second; }
  bool IsHighlighted() const { return highlight; }

 private:
  Node* node;
  std::int32_t selectionState;
  bool second, highlight;
};

// Carries the curve's data directly, without its node, so whatever needs the node's selection
// state cannot get it from here.
class D3DRenderEventCurveEdit : public D3DRenderEvent {
 public:
  explicit D3DRenderEventCurveEdit(CustomDataCurve* curve) : curve(curve) {}
  std::int32_t GetKind() const override { return KindCurveEdit; }
  CustomDataCurve* GetCurve() const { return curve; }

 private:
  CustomDataCurve* curve;
};

// Holds only how the lines are drawn; the lines themselves are not part of this class and must
// come from a derived one.
class D3DRenderEventLines : public D3DRenderEvent {
 public:
  D3DRenderEventLines(bool onTop, bool seeThrough) : onTop(onTop), seeThrough(seeThrough) {}
  std::int32_t GetKind() const override { return KindLines; }
  bool IsOnTop() const { return onTop; }
  bool IsSeeThrough() const { return seeThrough; }

 private:
  bool onTop, seeThrough;
};

// The constructor is explicit so that a bare number is not silently turned into an event.
class D3DRenderEventPoints : public D3DRenderEvent {
 public:
  explicit D3DRenderEventPoints(double size) : size(size) {}
  std::int32_t GetKind() const override { return KindPoints; }
  double GetSize() const { return size; }

 private:
  double size;
};

// The three flags are adjacent bools, so swapping two arguments still compiles; keep to the order
// quad, second, seeThrough.
class D3DRenderEventPoly : public D3DRenderEvent {
 public:
  D3DRenderEventPoly(bool quad, bool second, bool seeThrough) : quad(quad), second(second), seeThrough(seeThrough) {}
  std::int32_t GetKind() const override { return KindPoly; }
  bool IsQuad() const { return quad; }
  bool GetSecondFlag() const { return second; }
  bool IsSeeThrough() const { return seeThrough; }

 private:
  bool quad, second, seeThrough;
};

// The place given here is separate from the base's position, which the depth sort measures. The
// constructor does not copy one to the other, so a gizmo that must sort by its place also needs
// SetPosition.
class D3DRenderEventGizmo : public D3DRenderEvent {
 public:
  D3DRenderEventGizmo(std::int32_t type, const Vector& at, const Vector& second, const Matrix& orientation,
                      const Color& color, bool seeThrough)
      : type(type), at(at), second(second), orientation(orientation), color(color), seeThrough(seeThrough) {}
  std::int32_t GetKind() const override { return KindGizmo; }
  std::int32_t GetGizmoType() const { return type; }
  const Vector& GetGizmoPosition() const { return at; }
  const Vector& GetSecondVector() const { return second; }
  const Matrix& GetOrientation() const { return orientation; }
  const Color& GetColor() const { return color; }
  bool IsSeeThrough() const { return seeThrough; }
  // The mesh's world matrix: the orientation moved to the gizmo's position.
  Matrix GetWorldMatrix() const;

 private:
  std::int32_t type;
  Vector at, second;
  Matrix orientation;
  Color color;
  bool seeThrough;
};

// Draws nothing: the display colour a node's surface event is drawn with.
class D3DRenderEventMaterial : public D3DRenderEvent {
 public:
  // The colour is copied, so the caller's Color may change or go away afterwards.
  explicit D3DRenderEventMaterial(const Color& color) : color(color) {}
  std::int32_t GetKind() const override { return KindMaterial; }
  const Color& GetColor() const { return color; }

 private:
  Color color;
};

// Its kind does not give it SortEnvironment by itself; the maker sets that key if the environment
// is to draw before events with SortDefault.
class D3DRenderEventEnvironment : public D3DRenderEvent {
 public:
  D3DRenderEventEnvironment(NodeEnvironment* node, std::int32_t selectionState)
      : node(node), selectionState(selectionState) {}
  std::int32_t GetKind() const override { return KindEnvironment; }
  NodeEnvironment* GetNode() const { return node; }
  std::int32_t GetSelectionState() const { return selectionState; }

 private:
  NodeEnvironment* node;
  std::int32_t selectionState;
};

class D3DRenderEventMatrix : public D3DRenderEvent {
 public:
  // The constructor takes a plain int32 and stores it unchecked, so a reader of GetMode should not
  // assume one of these three values.
  enum Mode : std::int32_t { World = -1, View = -2, Projection = -3 };
  D3DRenderEventMatrix(std::int32_t mode, const Matrix& matrix) : mode(mode), matrix(matrix) {}
  std::int32_t GetKind() const override { return KindMatrix; }
  std::int32_t GetMode() const { return mode; }
  // The reference points into the event and ends with it, so copy the matrix if it is needed after
  // the frame's events are deleted.
  const Matrix& GetMatrix() const { return matrix; }

 private:
  std::int32_t mode;
  Matrix matrix;
};

}  // namespace QEL
