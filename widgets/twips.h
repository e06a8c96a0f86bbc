#pragma once

#include <QRect>

#include <cmath>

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

// The height in logical pixels, at least `pixels`, that covers whole device
// pixels at `ratio` device pixels to one: at 1.5 a row of 17 becomes 18 (27
// device pixels), so that rows do not alternate 26 and 25 and their lines
// stay sharp. At whole ratios every height already does.
inline int WholeDevicePixels(int pixels, double ratio)
{
    for (int candidate = pixels; candidate < pixels + 8; ++candidate) {
        const double device = candidate * ratio;
        if (std::abs(device - double(std::lround(device))) < 1e-6)
            return candidate;
    }
    return pixels;
}

constexpr QRect ToPixels(int left, int top, int width, int height)
{
    return QRect(ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height));
}

} // namespace Twips
