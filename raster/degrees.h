// Sine and cosine of angles in degrees, exact at multiples of 90 degrees so a
// quarter turn maps pixel grids onto pixel grids without rounding residue.
#pragma once

#include <cmath>
#include <numbers>

namespace treesheet {

inline double DegreesToRadians(double degrees) { return degrees * (std::numbers::pi / 180.0); }
// The same in 32-bit reals, as the pixel look turns its clumps.
inline float DegreesToRadians(float degrees) { return degrees * std::numbers::pi_v<float> / 180.0f; }
inline double RadiansToDegrees(double radians) { return radians * (180.0 / std::numbers::pi); }

inline double SinDeg(double degrees) {
    double quarters = degrees / 90.0;
    if (quarters == std::trunc(quarters) && std::abs(quarters) < 1e15) {
        static constexpr double kQuarterSines[4] = {0.0, 1.0, 0.0, -1.0};
        auto q = static_cast<long long>(quarters) % 4;
        return kQuarterSines[q < 0 ? q + 4 : q];
    }
    return std::sin(DegreesToRadians(degrees));
}

inline double CosDeg(double degrees) {
    double quarters = degrees / 90.0;
    if (quarters == std::trunc(quarters) && std::abs(quarters) < 1e15) {
        static constexpr double kQuarterCosines[4] = {1.0, 0.0, -1.0, 0.0};
        auto q = static_cast<long long>(quarters) % 4;
        return kQuarterCosines[q < 0 ? q + 4 : q];
    }
    return std::cos(DegreesToRadians(degrees));
}

// Two-argument arctangent in degrees; y is the sine side.
inline double Atan2Deg(double y, double x) { return RadiansToDegrees(std::atan2(y, x)); }

}  // namespace treesheet
