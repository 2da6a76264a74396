#pragma once

// Clamps upper bound first, then lower, so an inverted range yields the lower bound.
inline double clampValue(double value, double low, double high)
{
    if (value > high)
        value = high;
    if (value < low)
        value = low;
    return value;
}
