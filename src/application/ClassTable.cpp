/*
 * Fills the class registry with the nodes, tools, textures and materials the program can create,
 * pairing the names and numeric ids of each with the function that makes an instance. Most classes
 * are rows of one constant table, which RegisterAllClasses walks from top to bottom, handing each
 * row to RegisterClass. Node is registered ahead of the table, and two classes that need no
 * template callback of their own are built as finished records and handed to RegisterClassInfo.
 * The document scene's template comes before all of these. Nothing is kept here between calls, as
 * the results live in the registry.
 */
#include "application/ClassTable.h"

#include <new>

#include "application/DocumentScene.h"
#include "library/core/String.h"
#include "library/data/ClassRegistry.h"
#include "library/geometry/NodeSurface.h"
#include "library/geometry/NodeSurfacePoly.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "library/nodes/Node.h"
#include "library/nodes/NodeGroup.h"
#include "library/nodes/NodeRoot.h"
#include "library/nodes/compounds/NodeCompound.h"
#include "library/nodes/compounds/NodeCompoundArrayCircular.h"
#include "library/nodes/compounds/NodeCompoundArrayCubic.h"
#include "library/nodes/compounds/NodeCompoundArrayCurve.h"
#include "library/nodes/compounds/NodeCompoundHandle.h"
#include "library/nodes/compounds/NodeCompoundInstance.h"
#include "library/nodes/constraints/NodeConstraint.h"
#include "library/nodes/constraints/NodeConstraintCurveAlign.h"
#include "library/nodes/constraints/NodeConstraintLock.h"
#include "library/nodes/constraints/NodeConstraintNodeDirection.h"
#include "library/nodes/constraints/NodeConstraintNodePlacement.h"
#include "library/nodes/curves/NodeCurve.h"
#include "library/nodes/curves/NodeCurveCircle.h"
#include "library/nodes/curves/NodeCurveEdit.h"
#include "library/nodes/curves/NodeCurveGear.h"
#include "library/nodes/curves/NodeCurveSpiral.h"
#include "library/nodes/curves/NodeCurveText.h"
#include "library/nodes/curves/NodeCurveWave.h"
#include "library/nodes/generators/NodeSurfacePolyBevel.h"
#include "library/nodes/generators/NodeSurfacePolyBirail.h"
#include "library/nodes/generators/NodeSurfacePolyCapsule.h"
#include "library/nodes/generators/NodeSurfacePolyCone.h"
#include "library/nodes/generators/NodeSurfacePolyCube.h"
#include "library/nodes/generators/NodeSurfacePolyCylinder.h"
#include "library/nodes/generators/NodeSurfacePolyDisc.h"
#include "library/nodes/generators/NodeSurfacePolyExtrude.h"
#include "library/nodes/generators/NodeSurfacePolyHedra.h"
#include "library/nodes/generators/NodeSurfacePolyInstance.h"
#include "library/nodes/generators/NodeSurfacePolyLandscape.h"
#include "library/nodes/generators/NodeSurfacePolyLathe.h"
#include "library/nodes/generators/NodeSurfacePolyLoft.h"
#include "library/nodes/generators/NodeSurfacePolyOilTank.h"
#include "library/nodes/generators/NodeSurfacePolyPlanar.h"
#include "library/nodes/generators/NodeSurfacePolyPlane.h"
#include "library/nodes/generators/NodeSurfacePolyPyramid.h"
#include "library/nodes/generators/NodeSurfacePolyRingWave.h"
#include "library/nodes/generators/NodeSurfacePolySphere.h"
#include "library/nodes/generators/NodeSurfacePolyTeapot.h"
#include "library/nodes/generators/NodeSurfacePolyText.h"
#include "library/nodes/generators/NodeSurfacePolyTorus.h"
#include "library/nodes/generators/NodeSurfacePolyTube.h"
#include "library/nodes/modifiers/NodeModifier.h"
#include "library/nodes/modifiers/NodeModifierBend.h"
#include "library/nodes/modifiers/NodeModifierBlend.h"
#include "library/nodes/modifiers/NodeModifierDisplace.h"
#include "library/nodes/modifiers/NodeModifierMirror.h"
#include "library/nodes/modifiers/NodeModifierNoise.h"
#include "library/nodes/modifiers/NodeModifierSkew.h"
#include "library/nodes/modifiers/NodeModifierSkin.h"
#include "library/nodes/modifiers/NodeModifierSqueeze.h"
#include "library/nodes/modifiers/NodeModifierStretch.h"
#include "library/nodes/modifiers/NodeModifierSubdivide.h"
#include "library/nodes/modifiers/NodeModifierTaper.h"
#include "library/nodes/modifiers/NodeModifierTwist.h"
#include "library/nodes/modifiers/NodeModifierVertexCache.h"
#include "library/nodes/modifiers/NodeShadingAdjustUVW.h"
#include "library/nodes/modifiers/NodeShadingAssign.h"
#include "library/nodes/objects/NodeCamera.h"
#include "library/nodes/objects/NodeCameraOculus.h"
#include "library/nodes/objects/NodeJoint.h"
#include "library/nodes/objects/NodeLight.h"
#include "library/shading/Material.h"
#include "library/shading/MaterialDebug.h"
#include "library/shading/MaterialDefault.h"
#include "library/shading/MaterialUniversal.h"
#include "library/shading/NodeEnvironment.h"
#include "library/shading/NodeEnvironmentMap.h"
#include "library/shading/NodeEnvironmentProbe.h"
#include "library/shading/NodeEnvironmentSky.h"
#include "library/shading/Texture.h"
#include "library/shading/TextureKinds.h"
#include "library/tools/Tool.h"
#include "library/tools/ToolCreate.h"
#include "library/tools/ToolCurvePointAdd.h"
#include "library/tools/ToolCurvePointInsert.h"
#include "library/tools/ToolMove.h"
#include "library/tools/ToolPivot.h"
#include "library/tools/ToolRotate.h"
#include "library/tools/ToolScale.h"
#include "library/tools/ToolSurfaceDeformerAxis.h"
#include "library/tools/ToolSurfaceDeformerSmooth.h"
#include "library/tools/ToolSurfaceFaceTools.h"

namespace QEL {

namespace {

// Holds the arguments of one RegisterClass call, in the same order as that call takes them. Rows
// are filled by position, so the compiler cannot notice two neighbours of the same type being
// swapped. Exchanging the ids of the Poly Plane row (0x1526, 0x1210) would still compile, yet
// would give it class id 0x1210, which already belongs to NodeCameraOculus.
struct ClassRow {
  // Usually spelled like the C++ class, but not in every row: NodeEnvironmentProbe is entered as
  // "NodeEnvironmentCapture", and MaterialUniversal as "Material Universal" with a space. Take the
  // string from the row and never derive it from the C++ name, or the other way round.
  const char16_t* internalName;
  // A separate, spaced text that cannot be computed from the internal name. NodeCompoundHandle is
  // plain "Handle", while NodeCurveCircle turns its words round into "Circle Curve".
  const char16_t* displayName;
  // Differs for each class registered here, including the three registered outside the table:
  // 0x1000, 0x1F00 and 0x1100. A new row has to avoid those as well as the ids in the table.
  // Families share leading digits, for instance 0x15xx for surfaces, 0x17xx for curves and 0x18xx
  // for modifiers.
  std::int32_t classId;
  // A number space of its own that overlaps the class ids, so a bare value says nothing until it
  // is known which kind it is: 0x4400 is the command of NodeShadingAssign and also the class id of
  // ToolSurfaceDeformer. Rows without a command number carry -1, among them general classes such
  // as NodeSurface and Tool, but also NodeJoint and MaterialDefault. Several rows therefore share
  // -1, and it cannot serve as a key.
  std::int32_t commandId;
  // Makes an instance of the class. The classes call this function New, NewObject or Create, and
  // the differing names carry no meaning in the table, since all of them have to fit this one
  // type. Each is a static member, which is why it can be named in a row without an object or an
  // ampersand.
  ClassFactory factory;
  // May be null: NodeConstraintNodeAverage and the Bend, Skew, Twist and Smooth surface deformer
  // tools have no callback. The null is passed on to RegisterClass as it stands, without a test in
  // the loop. Otherwise it is the class's static RegisterTemplate, BuildAttributeTemplate or, for
  // NodeModifierBlend, RegisterTemplates.
  ClassTemplateCallback templateCallback;
};

// The classes that only use the Node templates: appended as ready records.
void AppendDirect(const char16_t* internalName, const char16_t* displayName, std::int32_t classId,
                  ClassFactory factory) {
  // The record is made on the heap because it has to outlive this call once the registry has
  // accepted it. The nothrow form yields null instead of an exception when memory for the record
  // runs out, which is what makes the test that follows meaningful.
  auto* info = new (std::nothrow) ClassInfo;
  // Without a record the class is skipped and the caller gets no sign of it, as the function
  // returns nothing. The registrations after it still go ahead.
  if (!info) return;
  info->classId = classId;
  // There is no parameter for a command, so classes added this way have the same -1 as table rows
  // without one. A class that needs a command number or a template callback belongs in the table
  // instead.
  info->commandId = -1;
  // Both names arrive as pointers to string literals, which exist for the whole run of the
  // program, so the pointers remain valid for as long as the record does.
  info->internalName = String(internalName);
  info->displayName = String(displayName);
  info->factory = factory;
  // Ownership turns on this result. After a true result the record belongs to the registry and
  // must not be touched or freed here; after a false one it is still ours, and deleting it keeps
  // it from leaking. All fields are set before the call, so the registry is never handed a
  // half-filled record.
  if (!RegisterClassInfo(info)) delete info;
}

// Every entry is a compile-time constant, made of literals and function addresses, so the table
// needs no start-up code and can be read at any point of program start. Row order is registration
// order: general classes such as NodeSurface, NodeCurve, NodeModifier and Tool stand ahead of the
// more specific rows of their families. The rows are not sorted by id (Poly Plane, 0x1526,
// precedes Poly Cube, 0x1521), and ids have gaps, such as 0x1819 between Subdivide and Displace.
// An id can therefore be neither found by binary search nor worked out from a row's position.
constexpr ClassRow kRows[] = {
    {u"NodeCamera", u"Camera", 0x1200, 0x12A0, NodeCamera::NewObject, NodeCamera::BuildAttributeTemplate},
    {u"NodeCameraOculus", u"Camera Oculus", 0x1210, 0x12A2, NodeCameraOculus::NewObject,
     NodeCameraOculus::BuildAttributeTemplate},
    {u"NodeLight", u"Light", 0x1300, 0x1291, NodeLight::NewObject, NodeLight::BuildAttributeTemplate},
    {u"NodeJoint", u"Joint", 0x1C00, -1, NodeJoint::NewObject, NodeJoint::BuildAttributeTemplate},
    {u"NodeSurface", u"Surface", 0x1500, -1, NodeSurface::Create, NodeSurface::BuildAttributeTemplate},
    {u"NodeSurfacePoly", u"Poly Surface", 0x1510, -1, NodeSurfacePoly::Create,
     NodeSurfacePoly::BuildAttributeTemplate},
    {u"NodeSurfacePolyEdit", u"Poly Edit", 0x1511, 0x121F, NodeSurfacePolyEdit::New,
     NodeSurfacePolyEdit::BuildAttributeTemplate},
    {u"NodeSurfacePolyInstance", u"Poly Instance", 0x1512, -1, NodeSurfacePolyInstance::New,
     NodeSurfacePolyInstance::RegisterTemplate},
    {u"NodeSurfacePolyPlane", u"Poly Plane", 0x1526, 0x1210, NodeSurfacePolyPlane::New,
     NodeSurfacePolyPlane::RegisterTemplate},
    {u"NodeSurfacePolyCube", u"Poly Cube", 0x1521, 0x1211, NodeSurfacePolyCube::New,
     NodeSurfacePolyCube::RegisterTemplate},
    {u"NodeSurfacePolyCone", u"Poly Cone", 0x1522, 0x1213, NodeSurfacePolyCone::New,
     NodeSurfacePolyCone::RegisterTemplate},
    {u"NodeSurfacePolyCylinder", u"Poly Cylinder", 0x1523, 0x1214, NodeSurfacePolyCylinder::New,
     NodeSurfacePolyCylinder::RegisterTemplate},
    {u"NodeSurfacePolyTube", u"Poly Tube", 0x1529, 0x1215, NodeSurfacePolyTube::New,
     NodeSurfacePolyTube::RegisterTemplate},
    {u"NodeSurfacePolySphere", u"Poly Sphere", 0x1524, 0x1218, NodeSurfacePolySphere::New,
     NodeSurfacePolySphere::RegisterTemplate},
    {u"NodeSurfacePolyTorus", u"Poly Torus", 0x1525, 0x1219, NodeSurfacePolyTorus::New,
     NodeSurfacePolyTorus::RegisterTemplate},
    {u"NodeSurfacePolyHedra", u"Poly Hedra", 0x152A, 0x121C, NodeSurfacePolyHedra::New,
     NodeSurfacePolyHedra::RegisterTemplate},
    {u"NodeSurfacePolyTeapot", u"Poly Teapot", 0x1528, 0x121E, NodeSurfacePolyTeapot::New,
     NodeSurfacePolyTeapot::RegisterTemplate},
    {u"NodeSurfacePolyPyramid", u"Poly Pyramid", 0x1527, 0x1212, NodeSurfacePolyPyramid::New,
     NodeSurfacePolyPyramid::RegisterTemplate},
    {u"NodeSurfacePolyCapsule", u"Poly Capsule", 0x152B, 0x1216, NodeSurfacePolyCapsule::New,
     NodeSurfacePolyCapsule::RegisterTemplate},
    {u"NodeSurfacePolyOilTank", u"Poly Oil Tank", 0x152C, 0x1217, NodeSurfacePolyOilTank::New,
     NodeSurfacePolyOilTank::RegisterTemplate},
    {u"NodeSurfacePolyDisc", u"Poly Disc", 0x152D, 0x121A, NodeSurfacePolyDisc::New,
     NodeSurfacePolyDisc::RegisterTemplate},
    {u"NodeSurfacePolyRingWave", u"Poly Ring Wave", 0x152E, 0x121B, NodeSurfacePolyRingWave::New,
     NodeSurfacePolyRingWave::RegisterTemplate},
    {u"NodeSurfacePolyLandscape", u"Poly Landscape", 0x152F, 0x121D, NodeSurfacePolyLandscape::New,
     NodeSurfacePolyLandscape::RegisterTemplate},
    {u"NodeSurfacePolyLathe", u"Poly Lathe", 0x1531, 0x1233, NodeSurfacePolyLathe::New,
     NodeSurfacePolyLathe::RegisterTemplate},
    {u"NodeSurfacePolyPlanar", u"Poly Planar", 0x1535, 0x1235, NodeSurfacePolyPlanar::New,
     NodeSurfacePolyPlanar::RegisterTemplate},
    {u"NodeSurfacePolyExtrude", u"Poly Extrude", 0x1532, 0x1232, NodeSurfacePolyExtrude::New,
     NodeSurfacePolyExtrude::RegisterTemplate},
    {u"NodeSurfacePolyLoft", u"Poly Loft", 0x1533, 0x1234, NodeSurfacePolyLoft::New,
     NodeSurfacePolyLoft::RegisterTemplate},
    {u"NodeSurfacePolyBevel", u"Poly Bevel", 0x1530, 0x1230, NodeSurfacePolyBevel::New,
     NodeSurfacePolyBevel::RegisterTemplate},
    {u"NodeSurfacePolyBirail", u"Poly Birail", 0x1538, 0x1231, NodeSurfacePolyBirail::New,
     NodeSurfacePolyBirail::RegisterTemplate},
    {u"NodeSurfacePolyText", u"Poly Text", 0x1536, 0x1237, NodeSurfacePolyText::New,
     NodeSurfacePolyText::RegisterTemplate},
    {u"NodeCompound", u"Compound", 0x1B00, -1, NodeCompound::NewObject, NodeCompound::BuildAttributeTemplate},
    {u"NodeCompoundHandle", u"Handle", 0x1B10, 0x1280, NodeCompoundHandle::NewObject,
     NodeCompoundHandle::BuildAttributeTemplate},
    {u"NodeCompoundInstance", u"Instance", 0x1B11, 0x1281, NodeCompoundInstance::NewObject,
     NodeCompoundInstance::BuildAttributeTemplate},
    {u"NodeCompoundArrayCurve", u"Array Curve", 0x1B14, 0x1287, NodeCompoundArrayCurve::NewObject,
     NodeCompoundArrayCurve::BuildAttributeTemplate},
    {u"NodeCompoundArrayCubic", u"Array Cubic", 0x1B15, 0x1288, NodeCompoundArrayCubic::NewObject,
     NodeCompoundArrayCubic::BuildAttributeTemplate},
    {u"NodeCompoundArrayCircular", u"Array Circular", 0x1B16, 0x1289,
     NodeCompoundArrayCircular::NewObject, NodeCompoundArrayCircular::BuildAttributeTemplate},
    {u"NodeEnvironment", u"Environment", 0x1D00, -1, NodeEnvironment::NewObject,
     NodeEnvironment::BuildAttributeTemplate},
    {u"NodeEnvironmentMap", u"Environment Map", 0x1D10, 0x1260, NodeEnvironmentMap::NewObject,
     NodeEnvironmentMap::BuildAttributeTemplate},
    {u"NodeEnvironmentSky", u"Environment Sky", 0x1D11, 0x1261, NodeEnvironmentSky::NewObject,
     NodeEnvironmentSky::BuildAttributeTemplate},
    {u"NodeEnvironmentCapture", u"Environment Probe", 0x1D12, 0x1262, NodeEnvironmentProbe::NewObject,
     NodeEnvironmentProbe::BuildAttributeTemplate},
    {u"NodeCurve", u"Curve", 0x1700, -1, NodeCurve::New, NodeCurve::RegisterTemplate},
    {u"NodeCurveEdit", u"Editable Curve", 0x1710, 0x1270, NodeCurveEdit::New, NodeCurveEdit::RegisterTemplate},
    {u"NodeCurveCircle", u"Circle Curve", 0x1720, 0x1271, NodeCurveCircle::New, NodeCurveCircle::RegisterTemplate},
    {u"NodeCurveNGon", u"NGon Curve", 0x1721, 0x1272, NodeCurveNGon::New, NodeCurveNGon::RegisterTemplate},
    {u"NodeCurveSpiral", u"Spiral Curve", 0x1722, 0x1273, NodeCurveSpiral::New, NodeCurveSpiral::RegisterTemplate},
    {u"NodeCurveGear", u"Gear Curve", 0x1723, 0x1274, NodeCurveGear::New, NodeCurveGear::RegisterTemplate},
    {u"NodeCurveWave", u"Wave Curve", 0x1724, 0x1275, NodeCurveWave::New, NodeCurveWave::RegisterTemplate},
    {u"NodeCurveText", u"Text Curves", 0x1725, 0x1276, NodeCurveText::New, NodeCurveText::RegisterTemplate},
    {u"NodeConstraint", u"Constraint", 0x1900, -1, NodeConstraint::Create, NodeConstraint::BuildAttributeTemplate},
    {u"NodeConstraintLockPosition", u"Lock Position Constraint", 0x1910, 0x4200,
     NodeConstraintLockPosition::Create, NodeConstraintLockPosition::BuildAttributeTemplate},
    {u"NodeConstraintLockXForm", u"Lock XForm Constraint", 0x1911, 0x4201,
     NodeConstraintLockXForm::Create, NodeConstraintLockXForm::BuildAttributeTemplate},
    {u"NodeConstraintNodeAverage", u"Object Average Constraint", 0x1912, 0x4202,
     NodeConstraintNodeAverage::Create, nullptr},
    {u"NodeConstraintNodeDistance", u"Object Distance Constraint", 0x1913, 0x4203,
     NodeConstraintNodeDistance::Create, NodeConstraintNodeDistance::BuildAttributeTemplate},
    {u"NodeConstraintNodeOffset", u"Object Offset Constraint", 0x1914, 0x4204,
     NodeConstraintNodeOffset::Create, NodeConstraintNodeOffset::BuildAttributeTemplate},
    {u"NodeConstraintNodeDirection", u"Object Direction Constraint", 0x1915, 0x4205,
     NodeConstraintNodeDirection::Create, NodeConstraintNodeDirection::BuildAttributeTemplate},
    {u"NodeConstraintCurveAlign", u"Curve Align Constraint", 0x1916, 0x4206,
     NodeConstraintCurveAlign::Create, NodeConstraintCurveAlign::BuildAttributeTemplate},
    {u"NodeModifier", u"Modifier", 0x1800, -1, NodeModifier::NewObject, NodeModifier::BuildAttributeTemplate},
    {u"NodeModifierBend", u"Bend Deformation", 0x1810, 0x4300, NodeModifierBend::NewObject,
     NodeModifierBend::BuildAttributeTemplate},
    {u"NodeModifierTwist", u"Twist Deformation", 0x1811, 0x4301, NodeModifierTwist::NewObject,
     NodeModifierTwist::BuildAttributeTemplate},
    {u"NodeModifierSkew", u"Skew Deformation", 0x1812, 0x4302, NodeModifierSkew::NewObject,
     NodeModifierSkew::BuildAttributeTemplate},
    {u"NodeModifierSqueeze", u"Squeeze Deformation", 0x1813, 0x4303, NodeModifierSqueeze::NewObject,
     NodeModifierSqueeze::BuildAttributeTemplate},
    {u"NodeModifierStretch", u"Stretch Deformation", 0x1814, 0x4304, NodeModifierStretch::NewObject,
     NodeModifierStretch::BuildAttributeTemplate},
    {u"NodeModifierMirror", u"Mirror Deformation", 0x1815, 0x4305, NodeModifierMirror::NewObject,
     NodeModifierMirror::BuildAttributeTemplate},
    {u"NodeModifierNoise", u"Noise Deformation", 0x1816, 0x4306, NodeModifierNoise::NewObject,
     NodeModifierNoise::BuildAttributeTemplate},
    {u"NodeModifierTaper", u"Taper Deformation", 0x1817, 0x4307, NodeModifierTaper::NewObject,
     NodeModifierTaper::BuildAttributeTemplate},
    {u"NodeModifierSubdivide", u"Subdivide Deformation", 0x1818, 0x4308, NodeModifierSubdivide::NewObject,
     NodeModifierSubdivide::BuildAttributeTemplate},
    {u"NodeModifierDisplace", u"Displace Deformation", 0x181A, 0x430A, NodeModifierDisplace::NewObject,
     NodeModifierDisplace::BuildAttributeTemplate},
    {u"NodeModifierVertexCache", u"Vertex Cache Deformation", 0x181B, 0x430B, NodeModifierVertexCache::New,
     NodeModifierVertexCache::RegisterTemplate},
    {u"NodeModifierSkin", u"Skin Deformation", 0x181C, 0x430C, NodeModifierSkin::New,
     NodeModifierSkin::RegisterTemplate},
    {u"NodeModifierBlend", u"Blend Deformation", 0x181D, 0x430D, NodeModifierBlend::New,
     NodeModifierBlend::RegisterTemplates},
    {u"NodeShadingAssign", u"Shading Assign", 0x1A10, 0x4400, NodeShadingAssign::NewObject,
     NodeShadingAssign::BuildAttributeTemplate},
    {u"NodeShadingAdjustUVW", u"Shading Adjust UVW", 0x1A11, 0x4401, NodeShadingAdjustUVW::New,
     NodeShadingAdjustUVW::RegisterTemplate},
    {u"Tool", u"Tool", 0x4000, -1, Tool::New, Tool::RegisterTemplate},
    {u"ToolCreate", u"Tool Create", 0x4210, 0x2000, ToolCreate::New, ToolCreate::RegisterTemplate},
    {u"ToolSelect", u"Tool Select", 0x4110, 0x2010, ToolSelect::New, ToolSelect::RegisterTemplate},
    {u"ToolPivot", u"Tool Pivot", 0x4550, 0x2021, ToolPivot::New, ToolPivot::RegisterTemplate},
    {u"ToolMove", u"Tool Move", 0x4120, 0x2020, ToolMove::New, ToolMove::RegisterTemplate},
    {u"ToolRotate", u"Tool Rotate", 0x4130, 0x2030, ToolRotate::New, ToolRotate::RegisterTemplate},
    {u"ToolScale", u"Tool Scale", 0x4140, 0x2040, ToolScale::New, ToolScale::RegisterTemplate},
    {u"ToolCurvePointAdd", u"Tool Curve Point Add", 0x4570, 0x2050, ToolCurvePointAdd::New, ToolCurvePointAdd::RegisterTemplate},
    {u"ToolCurvePointInsert", u"Tool Curve Point Insert", 0x4580, 0x2051, ToolCurvePointInsert::New, ToolCurvePointInsert::RegisterTemplate},
    {u"ToolSurfaceExtrude", u"Tool Surface Extrude", 0x4390, 0x2060, ToolSurfaceExtrude::New, ToolSurfaceExtrude::RegisterTemplate},
    {u"ToolSurfaceInset", u"Tool Surface Inset", 0x43A0, 0x2061, ToolSurfaceInset::New, ToolSurfaceInset::RegisterTemplate},
    {u"ToolSurfaceBevel", u"Tool Surface Bevel", 0x43B0, 0x2062, ToolSurfaceBevel::New, ToolSurfaceBevel::RegisterTemplate},
    {u"ToolSurfaceDeformer", u"Tool Surface Deformer", 0x4400, -1, ToolSurfaceDeformer::New, ToolSurfaceDeformer::RegisterTemplate},
    {u"ToolSurfaceDeformerBend", u"Tool Surface Deformer Bend", 0x4410, 0x2080, ToolSurfaceDeformerBend::New, nullptr},
    {u"ToolSurfaceDeformerSkew", u"Tool Surface Deformer Skew", 0x4420, 0x2081, ToolSurfaceDeformerSkew::New, nullptr},
    {u"ToolSurfaceDeformerSqueeze", u"Tool Surface Deformer Squeeze", 0x4430, 0x2082, ToolSurfaceDeformerSqueeze::New, ToolSurfaceDeformerSqueeze::RegisterTemplate},
    {u"ToolSurfaceDeformerStretch", u"Tool Surface Deformer Stretch", 0x4440, 0x2083, ToolSurfaceDeformerStretch::New, ToolSurfaceDeformerStretch::RegisterTemplate},
    {u"ToolSurfaceDeformerTaper", u"Tool Surface Deformer Taper", 0x4450, 0x2084, ToolSurfaceDeformerTaper::New, ToolSurfaceDeformerTaper::RegisterTemplate},
    {u"ToolSurfaceDeformerTwist", u"Tool Surface Deformer Twist", 0x4460, 0x2085, ToolSurfaceDeformerTwist::New, nullptr},
    {u"ToolSurfaceDeformerNoise", u"Tool Surface Deformer Noise", 0x4470, 0x2086, ToolSurfaceDeformerNoise::New, ToolSurfaceDeformerNoise::RegisterTemplate},
    {u"ToolSurfaceDeformerSmooth", u"Tool Surface Deformer Smooth", 0x4480, 0x2087, ToolSurfaceDeformerSmooth::New, nullptr},
    {u"Texture", u"Texture", 0x2000, -1, Texture::NewObject, Texture::BuildAttributeTemplate},
    {u"TextureBitmap", u"Bitmap Texture", 0x2010, 0x7000, TextureBitmap::NewObject,
     TextureBitmap::BuildAttributeTemplate},
    {u"TextureRamp", u"Ramp Texture", 0x2020, 0x7007, TextureRamp::NewObject, TextureRamp::BuildAttributeTemplate},
    {u"TextureWaves", u"Waves Texture", 0x2030, 0x7008, TextureWaves::NewObject, TextureWaves::BuildAttributeTemplate},
    {u"TextureNoise", u"Noise Texture", 0x2040, 0x7005, TextureNoise::NewObject, TextureNoise::BuildAttributeTemplate},
    {u"TextureChecker", u"Checker Texture", 0x2060, 0x7001, TextureChecker::NewObject,
     TextureChecker::BuildAttributeTemplate},
    {u"TextureColorMap", u"Color Map Texture", 0x2200, 0x7020, TextureColorMap::NewObject,
     TextureColorMap::BuildAttributeTemplate},
    {u"TextureTurbulence", u"Turbulence Texture", 0x2210, 0x7022, TextureTurbulence::NewObject,
     TextureTurbulence::BuildAttributeTemplate},
    {u"TextureTile", u"Tile Texture", 0x2220, 0x7021, TextureTile::NewObject, TextureTile::BuildAttributeTemplate},
    {u"Material", u"Material", 0x3000, -1, Material::NewObject, Material::BuildAttributeTemplate},
    {u"Material Universal", u"Material Universal", 0x3010, 0x6000, MaterialUniversal::NewObject,
     MaterialUniversal::BuildAttributeTemplate},
    {u"Material Debug", u"Material Debug", 0x3020, 0x6010, MaterialDebug::NewObject,
     MaterialDebug::BuildAttributeTemplate},
    {u"Material Default", u"Material Default", 0x3021, -1, MaterialDefault::NewObject,
     MaterialDefault::BuildAttributeTemplate},
};

}  // namespace

// The one function here that is visible to other source files; the table and its helper have
// internal linkage. It works in a fixed order: the scene template, Node, the two direct records,
// then the table. It returns nothing, so a caller cannot learn from it whether a particular class
// was accepted. To add a class, append a row to the table next to its family, with a class id and
// a command number not yet in use.
void RegisterAllClasses() {
  // This call passes no name, id or factory, so unlike the calls below it does not enter the scene
  // as a creatable class at this point; it only runs the scene's own template registration.
  DocumentScene::RegisterTemplate();
  // Kept out of the table so that it comes before Root and Group, which depend on the Node
  // templates. As a table row it would be registered after both of them, because the loop runs
  // last.
  RegisterClass(u"Node", u"Node", 0x1000, -1, Node::Create, Node::BuildAttributeTemplate);
  // Root and Group have no template callback to give, so they bypass RegisterClass. Their ids,
  // 0x1F00 and 0x1100, do not appear in the table, and adding a row for either class would
  // register it a second time.
  AppendDirect(u"NodeRoot", u"Root", 0x1F00, NodeRoot::NewObject);
  AppendDirect(u"NodeGroup", u"Group", 0x1100, NodeGroup::NewObject);
  // Rows are visited by reference, from first to last, so moving a row changes when its class is
  // registered relative to the others.
  for (const ClassRow& row : kRows) {
    // The fields go out in the order in which ClassRow declares them, with -1 commands and null
    // callbacks unchanged. No result is looked at, so the loop carries on to the next row whatever
    // became of this one.
    RegisterClass(row.internalName, row.displayName, row.classId, row.commandId, row.factory, row.templateCallback);
  }
}

}  // namespace QEL
