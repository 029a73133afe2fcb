#pragma once
// Fitting a document view to nodes and putting it back to its start, as the view windows
// and the 3-D mouse's fit button do. Both change only the view's attributes (and, for a
// camera view, the camera node) and send nothing: the callers tell the views.
namespace QEL {

class CustomDataView;
class Document;

// Fits the view to the world boxes of the nodes: every node of the document with all, else
// the node selection; the root, the tags and the node a camera or spotlight view looks
// through are passed over, and so are boxes with a corner that is not a finite number. False,
// with nothing changed, when no box remains or the fit would be degenerate.
bool FrameViewObjects(Document& document, CustomDataView& view, bool all);

// Centre at the origin, extent 8, the direction and up of the view type, identity matrices;
// a camera view's camera goes back to its start place.
void ResetViewAttributes(Document& document, CustomDataView& view);

}  // namespace QEL
