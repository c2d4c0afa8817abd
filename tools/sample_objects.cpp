#include "tools/sample_objects.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/framework/guest_data.h"
#include "tests/support/model_files.h"
#include "tests/support/object_files.h"
#include "tools/sample_mesh.h"
#include "tools/sample_textures.h"

namespace sample_objects {

namespace {

using sample_mesh::BoxFaces;
using sample_mesh::MeshBuilder;
using sample_mesh::UvRect;

const BoxFaces kWhole = BoxFaces::All(UvRect{});

// An object's look: its body's mesh (in the body frame, whose cell is x 0 to 1, y 0 to 1 at depth 0) and the
// texture of its one material.
struct Look {
  std::function<void(MeshBuilder&)> body;
  const char* texture;
};

std::map<std::string, Look> Looks() {
  return {
      {object_files::kSlabModelName,
       {[](MeshBuilder& m) { m.AddBox({0.05f, 0.0f, -0.15f}, {0.95f, 1.0f, 0.15f}, kWhole, 0); }, sample_textures::kBronze}},
      {object_files::kBlockModelName,
       {[](MeshBuilder& m) { m.AddBox({0.05f, 0.0f, -0.45f}, {0.95f, 0.9f, 0.45f}, kWhole, 0); }, sample_textures::kCrate}},
      {object_files::kTrapModelName,
       {[](MeshBuilder& m) { m.AddBox({0.0f, 0.0f, -0.4f}, {1.0f, 0.45f, 0.4f}, kWhole, 0); }, sample_textures::kSpikes}},
      {object_files::kShotModelName,
       {[](MeshBuilder& m) { m.AddBox({0.4f, 0.4f, 1.0f}, {0.6f, 0.7f, 1.2f}, kWhole, 0); }, sample_textures::kBronze}},
      {guest_data::kReflectionGateModelName,
       {[](MeshBuilder& m) { m.AddBox({0.0f, 0.0f, 0.9f}, {1.0f, 1.0f, 1.1f}, kWhole, 0); }, sample_textures::kGlow}},
      // The gem stands on its place's middle, wide in its middle and narrow at its ends, before the
      // characters' plane so that one standing on it does not hide it.
      {object_files::kPickupModelName,
       {[](MeshBuilder& m) {
          m.AddBox({-0.1f, 0.05f, -0.7f}, {0.1f, 0.18f, -0.5f}, kWhole, 0);
          m.AddBox({-0.22f, 0.18f, -0.82f}, {0.22f, 0.55f, -0.38f}, kWhole, 0);
          m.AddBox({-0.13f, 0.55f, -0.73f}, {0.13f, 0.74f, -0.47f}, kWhole, 0);
        },
        sample_textures::kGem}},
  };
}

}  // namespace

void DressObjects(archive_builder::ArchiveBuilder& builder) {
  const std::map<std::string, Look> looks = Looks();
  for (const object_files::ModelSpec& spec : object_files::ObjectModels()) {
    const Look& look = looks.at(spec.name);
    MeshBuilder body;
    look.body(body);
    // The frame effects (which the level places on slabs) spread their points over the effect frame's
    // mesh and hide it: the slab keeps a small glowing plate there, inside its body; the other models'
    // effect frames stay empty, so that nothing stands beside them.
    const bool effect_plate = spec.name == object_files::kSlabModelName;
    std::string effect_mesh;
    if (effect_plate) {
      MeshBuilder effect;
      effect.AddBox({0.0f, 0.0f, -0.05f}, {0.5f, 0.5f, 0.05f}, kWhole, 0);
      effect_mesh = effect.Text("EffectMesh", {"2"});
    }
    const std::string base = spec.name.substr(0, spec.name.rfind('.'));
    const std::string text = object_files::ObjectModelText(spec.animations, body.Text("BodyMesh", {"1"}), effect_mesh);
    builder.Replace(base + ".x", archive_builder::Bytes(text.begin(), text.end()));
    model_files::DescriptorEntry body_material;
    body_material.material_number = 1;
    body_material.name = base;
    body_material.textures[0] = look.texture;
    std::vector<model_files::DescriptorEntry> materials = {body_material};
    if (effect_plate) {
      model_files::DescriptorEntry glow = body_material;
      glow.material_number = 2;
      glow.name = base + "_glow";
      glow.textures[0] = sample_textures::kGlow;
      materials.push_back(glow);
    }
    builder.Replace(spec.name, model_files::DescriptorBytes(base + ".x", materials));
  }
}

}  // namespace sample_objects
