#pragma once

namespace kq {

// Three doubles: an atom's location, translation, size, speed and acceleration.
struct Vector3d {
    double X = 0;
    double Y = 0;
    double Z = 0;
    friend bool operator==(const Vector3d&, const Vector3d&) = default;
};

} // namespace kq
