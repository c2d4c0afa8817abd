#pragma once
// A model's descriptor file: the X-format model file it names and its materials' textures and shading.

#include <cstdint>

class Stream;

struct ModelDescriptorEntry {
  uint32_t materialNumber = 0;
  char* name = nullptr;
  float scalar = 0.0f;
  float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  char* textureNames[3] = {nullptr, nullptr, nullptr};

  // False when the stream ends inside the entry (what was read stays, to be destroyed).
  bool Read(Stream& stream);
  void Destroy();
};

class ModelDescriptor {
 public:
  ModelDescriptor() = default;
  ModelDescriptor(const ModelDescriptor&) = delete;
  ModelDescriptor& operator=(const ModelDescriptor&) = delete;
  ~ModelDescriptor() { Destroy(); }

  // Empty, with every field defined (what a previous read left is freed).
  void Init() { Destroy(); }
  // Reads into an empty descriptor, every field checked against the stream. False (logged) for a file cut
  // short, a count that the stream cannot hold or no memory; what was read stays until Destroy.
  bool Read(Stream& stream);
  // Frees the name and the entries (last first) and clears the fields, so a second call frees nothing.
  void Destroy();
  const char* GetFileName() const { return fileName; }
  const ModelDescriptorEntry* FindEntry(uint32_t material_number) const;

  char* fileName = nullptr;
  ModelDescriptorEntry* entries = nullptr;
  uint32_t entryCount = 0;
};
