#pragma once
// The shared model behind a drawable of the scene.

class Drawable;
class ModelResource;

// The model a static or animated model draws; null for every other drawable (and for none).
const ModelResource* DrawnModel(const Drawable* drawable);
