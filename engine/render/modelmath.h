// The bone maths of animated models: local and model-space matrices, their
// inverses, and the moves between model space and bone space.
#pragma once

#include "animatedmodel.h"

// a x b for affine matrices: the fourth column stays 0, 0, 0, 1.
Matrix4 MultiplyAffine(const Matrix4& a, const Matrix4& b);
// The inverse of every bone's bind-pose model-space matrix.
void ComputeBindInverses(const ModelBone* bones, int count, Matrix4* out);
// Fills a drawn mesh's bone-space vertices (rigid) or its influences' bind
// positions and normals (skinned).
void MoveToBoneSpace(ModelMesh* mesh, const Matrix4* inverseBind);
// Writes mesh.stripVertexCount vertices blended from the bones' matrices.
void SkinVertices(const ModelMesh& mesh, const BoneState* bones, ModelVertex* out);
// The direction v times the upper 3 x 3 of m.
Vector3 TransformNormal(const Vector3& v, const Matrix4& m);
