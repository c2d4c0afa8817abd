#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/sdk/gfxutil/gfxutil_math.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

void ExpectMatrixNear(const GfxMatrix& actual, const float (&expected)[4][4], float tolerance = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected[r][c], tolerance) << "row " << r << " col " << c;
}

void ExpectVectorNear(const GfxVector3& v, float x, float y, float z, float tolerance = 1e-5f) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

// One camera at (10, 0, 0) looking at the origin with y up: it looks down -x, so +z is to its right.
TEST(GfxUtilMath, LookAtAndPerspectiveOfOneCamera) {
  const GfxVector3 eye{10, 0, 0}, at{0, 0, 0}, up{0, 1, 0};
  GfxMatrix view;
  GfxUtil_MatrixLookAtLH(&view, &eye, &at, &up);
  ExpectMatrixNear(view, {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 10, 1}});

  // Another at (3, 4, -5) looking down +z: no turn, so the last row is the eye moved to the origin.
  const GfxVector3 eye2{3, 4, -5}, at2{3, 4, 0};
  GfxUtil_MatrixLookAtLH(&view, &eye2, &at2, &up);
  ExpectMatrixNear(view, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-3, -4, 5, 1}});
  GfxUtil_MatrixLookAtLH(&view, &eye, &at, &up);

  GfxMatrix projection;
  GfxUtil_MatrixPerspectiveFovLH(&projection, kPi / 2, 2.0f, 1.0f, 101.0f);
  ExpectMatrixNear(projection, {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.01f, 1}, {0, 0, -1.01f, 0}});

  // Near and far planes map to depth 0 and 1; the origin, 10 in front, lands between.
  GfxVector3 p;
  const GfxVector3 near_point{0, 0, 1}, far_point{0, 0, 101};
  ExpectVectorNear(*GfxUtil_Vec3TransformCoord(&p, &near_point, &projection), 0, 0, 0);
  ExpectVectorNear(*GfxUtil_Vec3TransformCoord(&p, &far_point, &projection), 0, 0, 1);
  GfxMatrix view_projection;
  GfxUtil_MatrixMultiply(&view_projection, &view, &projection);
  const GfxVector3 right_of_origin{0, 0, 5};  // 5 to the camera's right, 10 in front
  ExpectVectorNear(*GfxUtil_Vec3TransformCoord(&p, &right_of_origin, &view_projection), 0.25f, 0,
                   (10 * 1.01f - 1.01f) / 10);
}

TEST(GfxUtilMath, OrthoMapsTheBoxToTheUnitCube) {
  GfxMatrix m;
  GfxUtil_MatrixOrthoLH(&m, 200, 100, 2, 12);
  GfxVector3 p;
  const GfxVector3 corner{100, -50, 12};
  ExpectVectorNear(*GfxUtil_Vec3TransformCoord(&p, &corner, &m), 1, -1, 1);
  const GfxVector3 near_centre{0, 0, 2};
  ExpectVectorNear(*GfxUtil_Vec3TransformCoord(&p, &near_centre, &m), 0, 0, 0);
}

TEST(GfxUtilMath, InverseTimesMatrixIsIdentity) {
  GfxMatrix s, r, t, m;
  GfxUtil_MatrixScaling(&s, 2, 3, 0.5f);
  GfxUtil_MatrixRotationYawPitchRoll(&r, 0.3f, -1.1f, 2.0f);
  GfxUtil_MatrixTranslation(&t, 4, -7, 12);
  GfxUtil_MatrixMultiply(&m, &s, &r);
  GfxUtil_MatrixMultiply(&m, &m, &t);  // out aliasing the first input
  GfxMatrix inverse, product;
  float determinant = 0;
  ASSERT_NE(GfxUtil_MatrixInverse(&inverse, &determinant, &m), nullptr);
  EXPECT_NEAR(determinant, 3.0f, 1e-4f);
  GfxUtil_MatrixMultiply(&product, &inverse, &m);
  ExpectMatrixNear(product, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
  GfxUtil_MatrixMultiply(&product, &m, &inverse);
  ExpectMatrixNear(product, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});

  // A projective matrix: its last column is not (0, 0, 0, 1), so every cofactor term counts.
  GfxMatrix projection, projective;
  GfxUtil_MatrixPerspectiveFovLH(&projection, kPi / 3, 1.5f, 1.0f, 50.0f);
  GfxUtil_MatrixMultiply(&projective, &m, &projection);
  ASSERT_NE(GfxUtil_MatrixInverse(&inverse, &determinant, &projective), nullptr);
  GfxUtil_MatrixMultiply(&product, &projective, &inverse);
  ExpectMatrixNear(product, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 1e-4f);
  GfxUtil_MatrixMultiply(&product, &inverse, &projective);
  ExpectMatrixNear(product, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 1e-4f);
  EXPECT_NEAR(GfxUtil_MatrixDeterminant(&projective), determinant, 1e-6f);

  GfxMatrix identity;
  EXPECT_TRUE(GfxUtil_MatrixIsIdentity(GfxUtil_MatrixIdentity(&identity)));
  for (int i = 0; i < 16; ++i) {
    GfxMatrix off = identity;
    off.m[i / 4][i % 4] += 0.5f;
    EXPECT_FALSE(GfxUtil_MatrixIsIdentity(&off)) << i;
  }

  GfxMatrix singular;
  GfxUtil_MatrixScaling(&singular, 1, 0, 1);
  GfxMatrix untouched = t;
  EXPECT_EQ(GfxUtil_MatrixInverse(&untouched, nullptr, &singular), nullptr);
  EXPECT_EQ(untouched.m[3][0], 4.0f);
}

TEST(GfxUtilMath, YawPitchRollIsRollThenPitchThenYaw) {
  const float yaw = 0.7f, pitch = -0.4f, roll = 1.3f;
  GfxMatrix ypr, x, y, z, expected;
  GfxUtil_MatrixRotationYawPitchRoll(&ypr, yaw, pitch, roll);
  GfxUtil_MatrixRotationZ(&z, roll);
  GfxUtil_MatrixRotationX(&x, pitch);
  GfxUtil_MatrixRotationY(&y, yaw);
  GfxUtil_MatrixMultiply(&expected, &z, &x);
  GfxUtil_MatrixMultiply(&expected, &expected, &y);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(ypr.m[r][c], expected.m[r][c], 1e-6f);

  // Left-handed turns of the z axis: yaw takes it to +x, pitch to -y; roll takes x to +y.
  GfxVector3 v;
  const GfxVector3 forward{0, 0, 1}, right{1, 0, 0};
  GfxUtil_MatrixRotationYawPitchRoll(&ypr, kPi / 2, 0, 0);
  ExpectVectorNear(*GfxUtil_Vec3TransformNormal(&v, &forward, &ypr), 1, 0, 0);
  GfxUtil_MatrixRotationYawPitchRoll(&ypr, 0, kPi / 2, 0);
  ExpectVectorNear(*GfxUtil_Vec3TransformNormal(&v, &forward, &ypr), 0, -1, 0);
  GfxUtil_MatrixRotationYawPitchRoll(&ypr, 0, 0, kPi / 2);
  ExpectVectorNear(*GfxUtil_Vec3TransformNormal(&v, &right, &ypr), 0, 1, 0);
}

TEST(GfxUtilMath, TransformsAndTheDivideByW) {
  GfxMatrix m;
  GfxUtil_MatrixTranslation(&m, 1, 2, 3);
  m.m[3][3] = 2;  // w of a point becomes 2
  const GfxVector3 p{1, 1, 1};
  GfxVector4 w;
  GfxUtil_Vec3Transform(&w, &p, &m);
  EXPECT_EQ(w.x, 2);
  EXPECT_EQ(w.w, 2);
  GfxVector3 c;
  ExpectVectorNear(*GfxUtil_Vec3TransformCoord(&c, &p, &m), 1, 1.5f, 2);
  ExpectVectorNear(*GfxUtil_Vec3TransformNormal(&c, &p, &m), 1, 1, 1);  // no translation

  // Array form: input stride 20 (position plus two floats), packed output.
  float in[3][5] = {{1, 0, 0, 9, 9}, {0, 1, 0, 9, 9}, {0, 0, 1, 9, 9}};
  GfxVector3 out[3];
  GfxUtil_Vec3TransformCoordArray(out, sizeof(GfxVector3), reinterpret_cast<GfxVector3*>(in), 20, &m, 3);
  ExpectVectorNear(out[0], 1, 1, 1.5f);
  ExpectVectorNear(out[2], 0.5f, 1, 2);
  EXPECT_EQ(in[0][3], 9);  // input untouched
}

TEST(GfxUtilMath, NormalizeCatmullRomAndPlanes) {
  GfxVector3 n;
  const GfxVector3 v{3, 0, 4}, zero{0, 0, 0}, tiny{1e-35f, 0, 0};
  ExpectVectorNear(*GfxUtil_Vec3Normalize(&n, &v), 0.6f, 0, 0.8f);
  ExpectVectorNear(*GfxUtil_Vec3Normalize(&n, &zero), 0, 0, 0);
  ExpectVectorNear(*GfxUtil_Vec3Normalize(&n, &tiny), 0, 0, 0);

  const GfxVector3 p0{0, 0, 0}, p1{1, 1, 0}, p2{2, 0, 0}, p3{3, 5, 0};
  GfxVector3 s;
  ExpectVectorNear(*GfxUtil_Vec3CatmullRom(&s, &p0, &p1, &p2, &p3, 0), 1, 1, 0);
  ExpectVectorNear(*GfxUtil_Vec3CatmullRom(&s, &p0, &p1, &p2, &p3, 1), 2, 0, 0);
  // 0.5 x (2 P1 + (P2 - P0) / 2 + (2 P0 - 5 P1 + 4 P2 - P3) / 4 + (3 P1 - P0 - 3 P2 + P3) / 8)
  ExpectVectorNear(*GfxUtil_Vec3CatmullRom(&s, &p0, &p1, &p2, &p3, 0.5f), 1.5f, 0.25f, 0);

  // The plane y = 0 moved up by 5: transform by the inverse transpose of the move.
  GfxMatrix t, inverse_transpose;
  GfxUtil_MatrixTranslation(&t, 0, 5, 0);
  GfxUtil_MatrixInverse(&inverse_transpose, nullptr, &t);
  GfxUtil_MatrixTranspose(&inverse_transpose, &inverse_transpose);
  const GfxPlane ground{0, 1, 0, 0};
  GfxPlane moved;
  GfxUtil_PlaneTransform(&moved, &ground, &inverse_transpose);
  EXPECT_NEAR(moved.a, 0, 1e-6f);
  EXPECT_NEAR(moved.b, 1, 1e-6f);
  EXPECT_NEAR(moved.d, -5, 1e-6f);

  // Planes through the origin moved by (3, 5, 2): each takes the move along its normal.
  struct Case {
    GfxPlane plane, moved;
  };
  const Case cases[] = {
      {{1, 0, 0, 0}, {1, 0, 0, -3}},
      {{0, 0, 1, 0}, {0, 0, 1, -2}},
      {{1, 1, 1, 0}, {1, 1, 1, -10}},
      {{2, 0, -1, 4}, {2, 0, -1, 0}},
  };
  GfxUtil_MatrixTranslation(&t, 3, 5, 2);
  GfxUtil_MatrixInverse(&inverse_transpose, nullptr, &t);
  GfxUtil_MatrixTranspose(&inverse_transpose, &inverse_transpose);
  for (const Case& k : cases) {
    GfxUtil_PlaneTransform(&moved, &k.plane, &inverse_transpose);
    EXPECT_NEAR(moved.a, k.moved.a, 1e-6f);
    EXPECT_NEAR(moved.b, k.moved.b, 1e-6f);
    EXPECT_NEAR(moved.c, k.moved.c, 1e-6f);
    EXPECT_NEAR(moved.d, k.moved.d, 1e-6f) << k.plane.a << " " << k.plane.b << " " << k.plane.c;
  }
}

}  // namespace
