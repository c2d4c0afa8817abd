#pragma once
// Files of a world's level for fixtures: object records and level object part files, the map mesh whose
// degenerate triangles are the collision segments, the hint file and the level description.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/archive_builder.h"

namespace level_files {

using archive_builder::Bytes;

// The common record; positions and extents in file units (16.16 with the sample scales). A link length
// other than the name's (0, or 128 and above) can be forced.
struct Record {
  std::string name;
  int32_t x = 0, y = 0, z = 0;
  int32_t w = 0, h = 0, d = 0;
  std::string link;
  int link_length = -1;  // -1: the link's own length
};
Bytes RecordBytes(const Record& record);
// A region (type code 1): the record with its centre as position, then the flag word.
Bytes RegionRecordBytes(const Record& record, uint32_t flag_word = 0);
// A mesh or model entity: the record, the id and the two drawable words.
Bytes DrawableRecordBytes(const Record& record, int32_t id, uint32_t flag_word = 0, int32_t parameter = 0x10000);

struct Object {
  uint32_t type;
  Bytes record;
};
Bytes PartFileBytes(const std::vector<Object>& objects);

// A map mesh: each triangle's three (x, y) points in cells, at depths 0, 0 and 1.
struct Triangle {
  float x[3], y[3];
};
Triangle FloorTriangle(float x0, float x1, float y);
Triangle BlockTriangle(float x, float y0, float y1);
std::string MapMeshText(const std::vector<Triangle>& triangles);

Bytes HintFileBytes(const std::vector<int32_t>& message_ids);

// The level description file's words as written (colours are bytes, fractions hundredths, the world
// values 16.16).
struct Light {
  int32_t offset[3] = {};
  int32_t colour[3] = {};
  int32_t intensity = 0;
  int32_t inner = 0, outer = 0;
  std::string effect = "none";
};
struct Band {
  int32_t colour[3] = {};
  int32_t start = 0, end = 0x10000;
  int32_t low = 0, high = 0;
};
struct Overlay {
  std::string texture;
  int32_t x = 0, y = 0, z = 0;
};
struct Description {
  uint32_t header = 1;
  int32_t geometry = -1, region = -1, map = -1;
  std::vector<int32_t> parts;
  int32_t ambient[3] = {255, 255, 255};
  int32_t ambient_intensity = 100;
  Light lights[2];
  Band bands[4];
  uint32_t focus_switch = 0;
  int32_t focus_near = 0, focus_far = 0, focus_strength = 0;
  int32_t backdrop = -1;
  int32_t backdrop_offset[3] = {};
  int32_t backdrop_scale = 1;
  uint32_t settings[3] = {};
  std::string effect = "none";
  std::vector<Overlay> overlays;
};
Bytes DescriptionBytes(const Description& description);

// The sample game's world level: the sample level's geometry and region files, two regions over them
// ("room_a" and "room_b"), two markers ("start", linked to "exit"), a map mesh with floors, a ledge and two
// walls, the hints and the description naming them all by the ids `id_of` gives their names. With
// `objects`, a third part holds one object of every level object class, with the files they use
// (object_files.h): the sample game's level.
inline constexpr const char* kSampleDescriptionName = "sample.lvl";
// The sample levels' names: strings of the first text file of each language's archive, after its four menu
// strings; the descriptions' name text ids (the file at position 0, so the ids are the indices).
inline constexpr uint32_t kSampleLevelNameTexts = 4;
inline constexpr const char* kSampleLevelNames[2] = {"Sample world", "Sample run"};
inline constexpr uint32_t kSampleWorldNameText = kSampleLevelNameTexts;
inline constexpr uint32_t kSampleRunNameText = kSampleLevelNameTexts + 1;
// The two regions' records (room_b's flag word, 1, ends the level for whoever enters it).
inline const Record kSampleRoomA = {"room_a", 5 * 0x10000 / 2, 5 * 0x10000 / 2, 0, 5 * 0x10000, 5 * 0x10000, 0, ""};
inline const Record kSampleRoomB = {"room_b", 12 * 0x10000, 5 * 0x10000 / 2, 0, 8 * 0x10000, 5 * 0x10000, 0, ""};
inline constexpr const char* kSamplePartNames[3] = {"sample_regions.obj", "sample_markers.obj",
                                                    "sample_objects.obj"};
inline constexpr const char* kSampleMapName = "sample_map.m";
std::vector<std::pair<std::string, Bytes>> SampleWorldFiles(const std::function<int32_t(const std::string&)>& id_of,
                                                             bool objects = false);
// Adds them all to one archive, the description last, and gives the ids of the files added.
std::map<std::string, int32_t> AddSampleWorld(archive_builder::ArchiveBuilder& builder, int archive,
                                              bool objects = false);

}  // namespace level_files
