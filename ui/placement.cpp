/*
 * Works out each axis on its own, by one rule, once either is too large.
 */
#include "placement.h"

#include <algorithm>

QPoint FramePlacement(const QRect& frame, const QRect& available)
{
    if (frame.width() <= available.width() && frame.height() <= available.height())
        return frame.topLeft();
    const auto along = [](int at, int extent, int start, int room) {
        // Testing the extent first keeps clamp's upper bound from falling below its lower one.
        return extent > room ? start : std::clamp(at, start, start + room - extent);
    };
    return {along(frame.x(), frame.width(), available.x(), available.width()),
            along(frame.y(), frame.height(), available.y(), available.height())};
}
