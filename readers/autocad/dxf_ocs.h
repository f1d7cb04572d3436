// The object coordinate system of a 2D entity, from its extrusion direction (group
// codes 210, 220, 230) by the arbitrary axis algorithm of the DXF reference: with N the
// unit extrusion, the object x axis is Wy x N when N lies within 1/64 of the world z
// axis in both x and y, else Wz x N; the object y axis is N x Ax. Points given in the
// object system become world points; angles measured in its x-y plane become world
// angles in the x-y plane. An extrusion of (0, 0, 1), a zero one or one that is not
// finite is the world system itself.
#pragma once

#include <cmath>

#include "readers/autocad/dwg_library.h"

struct CDxfOcs {
    bool identity = true;
    DwgPoint3 ax{1, 0, 0}, ay{0, 1, 0}, az{0, 0, 1};

    static CDxfOcs Of(DwgPoint3 n)
    {
        CDxfOcs o;
        const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (!std::isfinite(len) || len < 1e-12)
            return o;
        n = {n.x / len, n.y / len, n.z / len};
        if (std::fabs(n.x) < 1e-12 && std::fabs(n.y) < 1e-12 && n.z > 0)
            return o;
        auto cross = [](const DwgPoint3& a, const DwgPoint3& b) {
            return DwgPoint3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        };
        auto unit = [](DwgPoint3 v) {
            const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            return DwgPoint3{v.x / l, v.y / l, v.z / l};
        };
        constexpr double kLimit = 1.0 / 64.0;
        const DwgPoint3 ax = (std::fabs(n.x) < kLimit && std::fabs(n.y) < kLimit) ? cross(DwgPoint3{0, 1, 0}, n)
                                                                                  : cross(DwgPoint3{0, 0, 1}, n);
        o.identity = false;
        o.az = n;
        o.ax = unit(ax);
        o.ay = unit(cross(n, o.ax));
        return o;
    }
    DwgPoint3 ToWorld(const DwgPoint3& p) const
    {
        if (identity)
            return p;
        return {p.x * ax.x + p.y * ay.x + p.z * az.x, p.x * ax.y + p.y * ay.y + p.z * az.y,
                p.x * ax.z + p.y * ay.z + p.z * az.z};
    }
    // The world angle (in the x-y plane) of the object direction at angle a.
    double AngleToWorld(double a) const
    {
        if (identity)
            return a;
        const double c = std::cos(a), s = std::sin(a);
        return std::atan2(c * ax.y + s * ay.y, c * ax.x + s * ay.x);
    }
    // Seen from below: counterclockwise object angles run clockwise in the world, so
    // arcs swap their ends and bulges change sign.
    bool Mirrored() const { return !identity && az.z < 0; }
};
