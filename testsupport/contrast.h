/*
 * Undoes the sRGB curve of each channel, weights the results into a luminance and divides the
 * lighter by the darker, so the argument order does not matter.
 */
#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

// The WCAG contrast ratio of two colours (1 to 21).
inline double ContrastRatio(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto lin = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // White and black give 1.05 / 0.05 = 21; equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
