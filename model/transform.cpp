/*
 * Builds plane transforms, combines them, applies them to points and inverts them. The factories
 * all give a last row of 0, 0, 1, which their products keep, so Apply divides by 1 for finite
 * points. Only a matrix with another last row makes W vary.
 */
#include "model/transform.h"

#include <cmath>
#include <numbers>
#include <utility>

CMatrix3 CMatrix3::Identity()
{
    return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
}

CMatrix3 CMatrix3::Translation(double tx, double ty)
{
    return {{1, 0, tx}, {0, 1, ty}, {0, 0, 1}};
}

CMatrix3 CMatrix3::Scale(double sx, double sy)
{
    return {{sx, 0, 0}, {0, sy, 0}, {0, 0, 1}};
}

CMatrix3 CMatrix3::Rotation(double cx, double cy, double angleDegrees)
{
    const double t = std::numbers::pi * angleDegrees * 0.005555555555555556;
    const double c = std::cos(t);
    const double s = std::sin(t);
    // The last column keeps the centre in place: for (2, 0) and 90 degrees it is about (2, -2),
    // and the centre maps back to (2, 0).
    return {{c, -s, cx * (1 - c) + cy * s}, {s, c, cy * (1 - c) - cx * s}, {0, 0, 1}};
}

CMatrix3 CMatrix3::operator*(const CMatrix3& b) const
{
    CMatrix3 out;
    for (int i = 0; i < 3; ++i) {
        const CVector3& row = Row(i);
        for (int j = 0; j < 3; ++j)
            out.Row(i)[j] = row.Dot(b.r0[j], b.r1[j], b.r2[j]);
    }
    return out;
}

CPointD CMatrix3::Apply(double x, double y) const
{
    const double X = r0.Dot(x, y, 1.0);
    const double Y = r1.Dot(x, y, 1.0);
    const double W = r2.Dot(x, y, 1.0);
    if (W == 0.0)
        return {X, Y};
    return {X / W, Y / W};
}

CMatrix3 CMatrix3::Inverse() const
{
    // Each row step is done on both matrices; as a becomes the identity, result becomes the
    // inverse.
    CMatrix3 a = *this;
    CMatrix3 result = Identity();
    for (int i = 0; i < 3; ++i) {
        int p = i;
        for (int k = i + 1; k < 3; ++k)
            if (std::fabs(a.At(k, i)) > std::fabs(a.At(p, i)))
                p = k;
        if (p != i) {
            std::swap(a.Row(i), a.Row(p));
            std::swap(result.Row(i), result.Row(p));
        }
        const double pivot = a.At(i, i);
        result.Row(i) /= pivot;
        a.Row(i) /= pivot;
        for (int j = 0; j < 3; ++j) {
            if (j == i)
                continue;
            const double f = a.At(j, i);
            // Row i already has 1 in column i, so subtracting f times it clears that column in row
            // j.
            result.Row(j) -= result.Row(i) * f;
            a.Row(j) -= a.Row(i) * f;
        }
    }
    return result;
}
