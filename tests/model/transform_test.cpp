/*
 * Checks the matrix and vector arithmetic on inputs small enough to work out by hand. Matrices are
 * built from elementary ones, multiplied and inverted, then judged mostly by where they send a
 * point, so the order of factors and the division by w show up in the result.
 */
#include "model/transform.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

void ExpectPoint(CPointD p, double x, double y)
{
    // The tolerance absorbs rounding from sines, cosines and divisions.
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

TEST(Matrix3, ElementaryMatricesHaveTheirRows)
{
    const CMatrix3 t = CMatrix3::Translation(3, -1);
    EXPECT_EQ(t.At(0, 2), 3);
    EXPECT_EQ(t.At(1, 2), -1);
    EXPECT_EQ(t.At(2, 2), 1);
    const CMatrix3 s = CMatrix3::Scale(2, 4);
    EXPECT_EQ(s.At(0, 0), 2);
    EXPECT_EQ(s.At(1, 1), 4);
    EXPECT_EQ(s.At(0, 1), 0);
    const CMatrix3 i = CMatrix3::Identity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(i.At(r, c), r == c ? 1 : 0);
}

TEST(Matrix3, RotationIsCounterclockwiseAboutItsCentre)
{
    // (2, 1) lies at (1, 0) from the centre; a quarter turn makes that (0, 1), hence (1, 2).
    ExpectPoint(CMatrix3::Rotation(1, 1, 90).Apply(2, 1), 1, 2);
    ExpectPoint(CMatrix3::Rotation(0, 0, 180).Apply(5, 0), -5, 0);
    ExpectPoint(CMatrix3::Rotation(10, 20, 0).Apply(7, 8), 7, 8);
}

TEST(Matrix3, ProductAppliesTheRightFactorFirst)
{
    // Scale(2, 4) x Translation(3, -1): translate first, then scale.
    const CMatrix3 m = CMatrix3::Scale(2, 4) * CMatrix3::Translation(3, -1);
    // (1, 1) moves to (4, 0), then scales to (8, 0).
    ExpectPoint(m.Apply(1, 1), 8, 0);
    const CMatrix3 n = CMatrix3::Translation(3, -1) * CMatrix3::Scale(2, 4);
    // Swapped factors: (1, 1) scales to (2, 4), then moves to (5, 3).
    ExpectPoint(n.Apply(1, 1), 5, 3);
}

TEST(Matrix3, InverseUndoesTheTransform)
{
    const CMatrix3 m = CMatrix3::Scale(2, 4) * CMatrix3::Translation(3, -1);
    ExpectPoint(m.Inverse().Apply(8, 0), 1, 1);

    const CMatrix3 r = CMatrix3::Translation(100, -50) * CMatrix3::Rotation(3, 4, 33) * CMatrix3::Scale(0.5, -2);
    const CPointD q = r.Apply(17, -9);
    ExpectPoint(r.Inverse().Apply(q), 17, -9);
}

TEST(Matrix3, InversePivotsAroundAZeroDiagonal)
{
    // A swap of x and y has zeros on the diagonal: the pivot search must swap rows.
    const CMatrix3 swap({0, 1, 0}, {1, 0, 0}, {0, 0, 1});
    ExpectPoint(swap.Inverse().Apply(3, 7), 7, 3);
}

TEST(Matrix3, InverseOfSingularMatrixYieldsNonFiniteValues)
{
    const CMatrix3 singular = CMatrix3::Scale(0, 1);
    const CPointD q = singular.Inverse().Apply(1, 1);
    // Infinity and NaN both count; inverting must not stop or throw.
    EXPECT_FALSE(std::isfinite(q.x));
}

TEST(Matrix3, ApplyDividesByWUnlessItIsZero)
{
    const CMatrix3 projective({1, 0, 0}, {0, 1, 0}, {0, 0, 2});
    ExpectPoint(projective.Apply(4, 6), 2, 3);
    const CMatrix3 zeroRow({1, 0, 5}, {0, 1, 6}, {0, 0, 0});
    // w is 0 here, so the sums 1 + 5 and 2 + 6 come back undivided.
    ExpectPoint(zeroRow.Apply(1, 2), 6, 8);
    const CMatrix3 negativeZero({1, 0, 0}, {0, 1, 0}, {0, 0, -0.0});
    ExpectPoint(negativeZero.Apply(1, 2), 1, 2);
}

TEST(Vector3, ArithmeticInPlace)
{
    CVector3 v(2, 4, 8);
    v -= CVector3(1, 1, 1);
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.z, 7);
    v /= 2;
    EXPECT_EQ(v.y, 1.5);
    const CVector3 w = v * 2;
    EXPECT_EQ(w.z, 7);
    // The product is a new vector, so v keeps its 3.5.
    EXPECT_EQ(v.z, 3.5);
}

}  // namespace
