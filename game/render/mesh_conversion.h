#pragma once
// Conversion of loaded meshes into the renderer's vertex layouts, and the game's own per-vertex tangent and
// binormal generator (Renderer::ConvertMesh is declared with the renderer).

#include <cstdint>

class GfxMesh;
class Renderer;

// Writes the tangent and binormal of every vertex from the faces' position and texture-coordinate edges,
// in place: the tangent follows +u, a mirrored u flips it, and the binormal is negated where the mapping is
// mirrored. Always 0. Elements the declaration lacks are neither read nor written; a face with an index
// beyond the vertex count, or whose texture coordinates span no area, adds nothing.
int32_t ComputeTangentFrames(Renderer* renderer, GfxMesh* mesh, uint32_t tex_index, uint32_t tangent_index,
                             uint32_t binormal_index);
