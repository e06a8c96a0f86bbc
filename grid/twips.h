#pragma once

#include <QRect>

// Every position and size of the program is kept in twips (1/1440 inch) and
// reaches Qt here: 15 twips make one device-independent pixel at 96 DPI, and
// Qt's device pixel ratio scales that on high-DPI screens.
namespace Twips {

inline constexpr int PerInch = 1440;
inline constexpr int PerPixel = 15;

constexpr int ToPixels(int twips)
{
    const int half = PerPixel / 2;
    return twips >= 0 ? (twips + half) / PerPixel : (twips - half) / PerPixel;
}

constexpr int FromPixels(int pixels)
{
    return pixels * PerPixel;
}

constexpr QRect ToPixels(int left, int top, int width, int height)
{
    return QRect(ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height));
}

} // namespace Twips
