#pragma once

#include <QPoint>
#include <QRect>

// Where a window's frame goes on a screen whose free area is `available`:
// where the system put it (`frame`) while it fits there. A frame taller or
// wider than the area goes to the area's top or left edge, so that its
// title bar, by which it is moved, and the controls below it come first; in
// the other direction, where it fits, it is kept inside the area.
QPoint FramePlacement(const QRect& frame, const QRect& available);
