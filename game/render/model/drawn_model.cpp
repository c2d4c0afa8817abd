/*
 * Tries AnimatedModel and then StaticModel with dynamic_cast; a null drawable fails both casts and
 * gives null.
 */
#include "game/render/model/drawn_model.h"

#include "game/render/model/animated_model.h"
#include "game/render/model/static_model.h"

const ModelResource* DrawnModel(const Drawable* drawable) {
  if (const auto* animated = dynamic_cast<const AnimatedModel*>(drawable)) return animated->model;
  if (const auto* still = dynamic_cast<const StaticModel*>(drawable)) return still->model;
  return nullptr;
}
