// Homogeneous 3x3 plane transforms: the view mapping of the drawing surface and the
// placement of block contents. Points are column vectors (x, y, 1); in a product A * B
// the transform B acts first.
#pragma once

#include <cmath>
#include <limits>

struct CVector3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    CVector3() = default;
    CVector3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    void Set(double x_, double y_, double z_)
    {
        x = x_;
        y = y_;
        z = z_;
    }
    CVector3& operator-=(const CVector3& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    // Division is multiplication by the reciprocal, so a zero divisor yields infinities
    // (of the zero's sign, as 1 / s would, without a division by zero).
    CVector3& operator/=(double s)
    {
        const double inv = s == 0.0 ? std::copysign(std::numeric_limits<double>::infinity(), s) : 1.0 / s;
        x *= inv;
        y *= inv;
        z *= inv;
        return *this;
    }
    CVector3 operator*(double s) const { return {x * s, y * s, z * s}; }
    double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    double Dot(double a, double b, double c) const { return x * a + y * b + z * c; }
};

// A point in doubles, the input and output of CMatrix3::Apply.
struct CPointD {
    double x = 0.0;
    double y = 0.0;
};

struct CMatrix3 {
    CVector3 r0, r1, r2;  // rows, row-major

    CMatrix3() = default;
    CMatrix3(const CVector3& a, const CVector3& b, const CVector3& c) : r0(a), r1(b), r2(c) {}

    const CVector3& Row(int i) const { return i == 0 ? r0 : (i == 1 ? r1 : r2); }
    CVector3& Row(int i) { return i == 0 ? r0 : (i == 1 ? r1 : r2); }
    double At(int row, int col) const { return Row(row)[col]; }

    static CMatrix3 Identity();
    static CMatrix3 Translation(double tx, double ty);
    static CMatrix3 Scale(double sx, double sy);
    // Counterclockwise rotation by angleDegrees about (cx, cy).
    static CMatrix3 Rotation(double cx, double cy, double angleDegrees);

    CMatrix3 operator*(const CMatrix3& b) const;

    // Maps (x, y, 1); divides by W unless W is (positive or negative) zero.
    CPointD Apply(double x, double y) const;
    CPointD Apply(CPointD p) const { return Apply(p.x, p.y); }

    // Gauss-Jordan elimination with partial pivoting (the first of equal pivots wins).
    // A singular matrix is not detected: a zero pivot yields infinities or NaNs.
    CMatrix3 Inverse() const;
};
