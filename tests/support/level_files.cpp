/*
 * Serialises level fixtures into the byte layouts of the level files and assembles the sample
 * world from them. Small writers append little-endian words and counted names; the record, part,
 * map, hint and description writers build on these. SampleWorldFiles composes a whole level from
 * them, asking its callback for file ids, and AddSampleWorld stores that level in an archive.
 * Since some files contain the ids of others, it builds the level twice and adds the files in
 * order of dependence.
 */
#include "tests/support/level_files.h"

#include <map>
#include <sstream>

#include "game/framework/guest_data.h"
#include "tests/support/object_files.h"
#include "tests/support/region_files.h"

namespace level_files {

namespace {

// Lowest byte first, whatever the host's order: 0x10000 becomes 00 00 01 00. Negative values come
// through PutSigned as two's complement, so -1 is FF FF FF FF.
void PutWord(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutSigned(Bytes& out, int32_t v) { PutWord(out, static_cast<uint32_t>(v)); }
// The length takes one byte and no terminator follows, so a name may have at most 255 bytes.
void PutName(Bytes& out, const std::string& text) {
  out.push_back(static_cast<uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}
void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

constexpr int32_t kUnit = 0x10000;

}  // namespace

Bytes RecordBytes(const Record& r) {
  Bytes out;
  PutName(out, r.name);
  // The file has z before y, unlike the fields of Record.
  for (int32_t v : {r.x, r.z, r.y, r.w, r.h, r.d}) PutSigned(out, v);
  const int length = r.link_length >= 0 ? r.link_length : static_cast<int>(r.link.size());
  out.push_back(static_cast<uint8_t>(length));
  // A length byte of 0 or of 128 and above has no text after it. A forced length of 200 therefore
  // writes the byte C8 alone, even when `link` is set; a forced length from 1 to 127 is followed
  // by the link's own bytes, so it should match their number.
  if (length > 0 && length < 128) out.insert(out.end(), r.link.begin(), r.link.end());
  return out;
}

Bytes RegionRecordBytes(const Record& record, uint32_t flag_word) {
  Bytes out = RecordBytes(record);
  PutWord(out, flag_word);
  return out;
}

Bytes DrawableRecordBytes(const Record& record, int32_t id, uint32_t flag_word, int32_t parameter) {
  Bytes out = RecordBytes(record);
  PutSigned(out, id);
  PutWord(out, flag_word);
  PutSigned(out, parameter);
  return out;
}

Bytes PartFileBytes(const std::vector<Object>& objects) {
  Bytes out;
  PutWord(out, static_cast<uint32_t>(objects.size()));
  for (const Object& o : objects) {
    PutWord(out, o.type);
    Append(out, o.record);
  }
  return out;
}

// The first and third corners share x and y, so seen along z the triangle is the segment from (x0,
// y) to (x1, y). The depth of 1 that MapMeshText gives the third corner keeps its area above zero.
Triangle FloorTriangle(float x0, float x1, float y) { return {{x0, x1, x0}, {y, y, y}}; }
Triangle BlockTriangle(float x, float y0, float y1) { return {{x, x, x}, {y0, y1, y0}}; }

// No corners are shared: triangle t owns vertices 3t to 3t + 2, so the second one's face is 3, 4,
// 5. In both lists a comma separates the entries and an extra semicolon closes the last one, as
// the text .x format wants.
std::string MapMeshText(const std::vector<Triangle>& triangles) {
  std::ostringstream x;
  x << "xof 0303txt 0032\nMesh Map {\n " << triangles.size() * 3 << ";\n";
  for (size_t t = 0; t < triangles.size(); ++t) {
    for (int c = 0; c < 3; ++c) {
      x << " " << triangles[t].x[c] << ";" << triangles[t].y[c] << ";" << (c == 2 ? 1.0f : 0.0f) << ";";
      x << (t + 1 == triangles.size() && c == 2 ? ";\n" : ",\n");
    }
  }
  x << " " << triangles.size() << ";\n";
  for (size_t t = 0; t < triangles.size(); ++t)
    x << " 3;" << t * 3 << "," << t * 3 + 1 << "," << t * 3 + 2 << ";" << (t + 1 == triangles.size() ? ";\n" : ",\n");
  x << "}\n";
  return x.str();
}

Bytes HintFileBytes(const std::vector<int32_t>& message_ids) {
  Bytes out;
  PutWord(out, static_cast<uint32_t>(message_ids.size()));
  for (int32_t id : message_ids) PutSigned(out, id);
  return out;
}

// The order of the writes is the file's layout. The parts and the overlays carry a count in front;
// the two lights, four bands and three settings have none, so their array sizes are part of the
// format.
Bytes DescriptionBytes(const Description& d) {
  Bytes out;
  PutWord(out, d.header);
  for (int32_t v : {d.geometry, d.region, d.map, static_cast<int32_t>(d.parts.size())}) PutSigned(out, v);
  for (int32_t id : d.parts) PutSigned(out, id);
  for (int32_t v : d.ambient) PutSigned(out, v);
  PutSigned(out, d.ambient_intensity);
  for (const Light& l : d.lights) {
    for (int32_t v : l.offset) PutSigned(out, v);
    for (int32_t v : l.colour) PutSigned(out, v);
    for (int32_t v : {l.intensity, l.inner, l.outer}) PutSigned(out, v);
    PutName(out, l.effect);
  }
  for (const Band& b : d.bands) {
    for (int32_t v : b.colour) PutSigned(out, v);
    for (int32_t v : {b.start, b.end, b.low, b.high}) PutSigned(out, v);
  }
  PutWord(out, d.focus_switch);
  for (int32_t v : {d.focus_near, d.focus_far, d.focus_strength, d.backdrop}) PutSigned(out, v);
  for (int32_t v : d.backdrop_offset) PutSigned(out, v);
  PutSigned(out, d.backdrop_scale);
  for (uint32_t v : d.settings) PutWord(out, v);
  PutName(out, d.effect);
  PutSigned(out, static_cast<int32_t>(d.overlays.size()));
  for (const Overlay& o : d.overlays) {
    PutName(out, o.texture);
    for (int32_t v : {o.x, o.y, o.z}) PutSigned(out, v);
  }
  return out;
}

std::vector<std::pair<std::string, Bytes>> SampleWorldFiles(const std::function<int32_t(const std::string&)>& id_of,
                                                             bool objects) {
  std::vector<std::pair<std::string, Bytes>> files = region_files::SampleLevelFiles();
  // The two regions cover the sample geometry's floor (x 0 to 4) and wall (x 10 to 14) meshes; a region's
  // record gives its centre.
  files.emplace_back(kSamplePartNames[0],
                     PartFileBytes({{1, RegionRecordBytes(kSampleRoomA)}, {1, RegionRecordBytes(kSampleRoomB, 1)}}));
  // Record's order is x, y, z, then the extents: this marker is centred on (1, 1), one unit in
  // each extent, and its link names the other marker.
  const Record start = {"start", 1 * kUnit, 1 * kUnit, 0, kUnit, kUnit, kUnit, "exit"};
  const Record exit = {"exit", 13 * kUnit, 1 * kUnit, 0, kUnit, 2 * kUnit, kUnit, ""};
  files.emplace_back(kSamplePartNames[1], PartFileBytes({{0, RecordBytes(start)}, {0, RecordBytes(exit)}}));
  if (objects) {
    files.emplace_back(kSamplePartNames[2], PartFileBytes(object_files::SampleObjects(id_of)));
    for (auto& file : object_files::ObjectFiles()) files.push_back(std::move(file));
  }
  // The gap between the two floors (x 5 to 8) has its bottom 6 units down: deep enough that a fall into it
  // knocks the character down.
  const std::string map = MapMeshText({FloorTriangle(-1, 5, 0), FloorTriangle(8, 16, 0), FloorTriangle(10, 12, 2),
                                       FloorTriangle(5, 8, -6), BlockTriangle(-1, 0, 5), BlockTriangle(16, 0, 5)});
  files.emplace_back(kSampleMapName, Bytes(map.begin(), map.end()));
  files.emplace_back(guest_data::kHintFileName,
                     HintFileBytes({0x0100, 0x0101, 0x0102, 0x0103, 0x0104, 0x0105, 0x0106}));

  // Fields not set below keep their defaults: the second light has intensity 0 and the backdrop id
  // stays -1.
  Description d;
  d.geometry = id_of(region_files::kLevelGeometryName);
  d.region = id_of("regions.bin");
  d.map = id_of(kSampleMapName);
  d.parts = {id_of(kSamplePartNames[0]), id_of(kSamplePartNames[1])};
  if (objects) d.parts.push_back(id_of(kSamplePartNames[2]));
  d.lights[0].offset[2] = -4 * kUnit;
  d.lights[0].colour[0] = 255;
  d.lights[0].intensity = 80;
  d.lights[0].inner = kUnit;
  d.lights[0].outer = 10 * kUnit;
  // Blue, from 0 to 4 units, with low 10 and high 90; the other three bands keep low and high at
  // 0.
  d.bands[1] = {{0, 0, 255}, 0, 4 * kUnit, 10, 90};
  d.backdrop_scale = 3;
  d.settings[1] = kSampleWorldNameText;
  d.overlays = {{"none", 0, 0, 0}};
  files.emplace_back(kSampleDescriptionName, DescriptionBytes(d));
  return files;
}

// The ids come from three passes: files that contain no ids, then the objects' part, then the
// description, which needs the id of that part as well.
std::map<std::string, int32_t> AddSampleWorld(archive_builder::ArchiveBuilder& builder, int archive, bool objects) {
  // The description and the objects' part name other files by id: they are added once the ids are known.
  auto names_ids = [](const std::string& name) {
    return name == kSampleDescriptionName || name == kSamplePartNames[2];
  };
  std::map<std::string, int32_t> ids;
  // The ids are unknown in this pass, so -1 stands in for them; the two files that would contain
  // it are skipped.
  for (const auto& [name, bytes] : SampleWorldFiles([](const std::string&) { return -1; }, objects))
    if (!names_ids(name)) ids[name] = builder.Add(name, bytes, archive_builder::kStored, archive);
  // `at` throws for a name not added yet, so a wrong order fails here instead of writing a bad id.
  const auto id_of = [&ids](const std::string& n) { return ids.at(n); };
  if (objects) {
    ids[kSamplePartNames[2]] = builder.Add(kSamplePartNames[2], PartFileBytes(object_files::SampleObjects(id_of)),
                                           archive_builder::kStored, archive);
  }
  // The list is built again with the real ids, and just the description is taken from it; the rest
  // is in the archive already.
  for (const auto& [name, bytes] : SampleWorldFiles(id_of, objects))
    if (name == kSampleDescriptionName) ids[name] = builder.Add(name, bytes, archive_builder::kStored, archive);
  return ids;
}

}  // namespace level_files
