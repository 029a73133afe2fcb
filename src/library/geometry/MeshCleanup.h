#pragma once
// The clean-up every deleting edit of the editable mesh ends with.
namespace QEL {

class CustomDataSurfacePoly;

// Removes what carries the deleted bit together with everything it leaves dangling: faces
// on a deleted vertex or collapsed onto a line, edges on a deleted vertex, vertices no
// remaining face uses and edges no remaining face uses. The caller clears the deleted bits
// before flagging what goes.
void RemoveDeletedAndOrphans(CustomDataSurfacePoly& mesh);

}  // namespace QEL
