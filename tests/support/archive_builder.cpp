/*
 * Turns a list of named files into the bytes of an index, a names file and numbered archives. Add
 * only records a file and gives it the next position in its archive; nothing is encoded until the
 * bytes are asked for, so Replace and the setters affect all later output. Index, names and
 * archive bodies walk the same list in the same order, which is what keeps ids, names and blob
 * positions in agreement. Compression can apply to one blob, to a whole archive, or to both.
 */
#include "tests/support/archive_builder.h"

#include <lzma.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "game/framework/guest_data.h"

namespace archive_builder {
namespace {

void PutU32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

Bytes LzmaCompress(const Bytes& data, uint32_t preset) {
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, preset) != 0) throw std::runtime_error("lzma preset");
  // A dictionary no larger than the data keeps the decoder's memory small.
  uint32_t dictionary = 4096;
  while (dictionary < data.size() && dictionary < (1u << 26)) dictionary <<= 1;
  // Must be set before the properties are encoded, as they store the dictionary size. Data of 5000
  // bytes gets 8192; the size stops growing at 64 MiB.
  options.dict_size = dictionary;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

  // The raw encoder emits no header, so its 13 bytes are built here: 5 of properties, then 8 of
  // size.
  Bytes out(13);
  uint32_t properties_size = 0;
  if (lzma_properties_size(&properties_size, &filters[0]) != LZMA_OK || properties_size != 5 ||
      lzma_properties_encode(&filters[0], out.data()) != LZMA_OK) {
    throw std::runtime_error("lzma properties");
  }
  const uint64_t size = data.size();
  for (int i = 0; i < 8; ++i) out[5 + i] = static_cast<uint8_t>(size >> (8 * i));

  lzma_stream encoder = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&encoder, filters) != LZMA_OK) throw std::runtime_error("lzma encoder");
  encoder.next_in = data.data();
  encoder.avail_in = data.size();
  uint8_t chunk[65536];
  lzma_ret ret;
  // All input is handed over at once, so every call can say LZMA_FINISH. LZMA_OK means more output
  // is due; only the filled part of the chunk is appended.
  do {
    encoder.next_out = chunk;
    encoder.avail_out = sizeof chunk;
    ret = lzma_code(&encoder, LZMA_FINISH);
    out.insert(out.end(), chunk, chunk + (sizeof chunk - encoder.avail_out));
  } while (ret == LZMA_OK);
  // Comes before the result is checked, so that the encoder's memory is freed on failure too.
  lzma_end(&encoder);
  if (ret != LZMA_STREAM_END) throw std::runtime_error("lzma encode");
  return out;
}

// The count is a single byte, so a file holds at most 255 strings.
Bytes TextFileBytes(const std::vector<Bytes>& strings) {
  Bytes out = {static_cast<uint8_t>(strings.size())};
  for (const Bytes& s : strings) {
    if (s.size() < 255) {
      out.push_back(static_cast<uint8_t>(s.size()));
    } else {
      // 255 marks the long form, so a string of exactly 255 bytes must use it as well. A length of
      // 300 is written as 255, 44, 1.
      out.insert(out.end(), {255, static_cast<uint8_t>(s.size()), static_cast<uint8_t>(s.size() >> 8)});
    }
    out.insert(out.end(), s.begin(), s.end());
  }
  return out;
}

Bytes TextFileBytes(const std::vector<std::string>& strings) {
  std::vector<Bytes> bytes;
  for (const std::string& s : strings) bytes.emplace_back(s.begin(), s.end());
  return TextFileBytes(bytes);
}

ArchiveBuilder::ArchiveBuilder(int archive_count)
    : storage_kinds_(static_cast<size_t>(archive_count), kStoredArchive),
      blob_counts_(static_cast<size_t>(archive_count), 0) {}

void ArchiveBuilder::SetStorageKind(int archive, uint32_t kind) { storage_kinds_.at(static_cast<size_t>(archive)) = kind; }

int ArchiveBuilder::Add(const std::string& name, const Bytes& bytes, uint32_t blob_kind, int archive) {
  // The count before the increment is the file's position, so an archive's first file gets 0. An
  // archive number out of range throws here, before the file is recorded.
  const uint32_t ordinal = blob_counts_.at(static_cast<size_t>(archive))++;
  files_.push_back({name, bytes, blob_kind, archive, ordinal});
  return static_cast<int>(files_.size()) - 1;
}

int ArchiveBuilder::Add(const std::string& name, const std::string& text, uint32_t blob_kind, int archive) {
  return Add(name, Bytes(text.begin(), text.end()), blob_kind, archive);
}

void ArchiveBuilder::Replace(const std::string& name, const Bytes& bytes) {
  const int id = FindFile(name);
  if (id < 0) throw std::logic_error("no file \"" + name + "\" to replace");
  files_[static_cast<size_t>(id)].bytes = bytes;
}

int ArchiveBuilder::FindFile(const std::string& name) const {
  for (size_t i = 0; i < files_.size(); ++i)
    if (files_[i].name == name) return static_cast<int>(i);
  return -1;
}

Bytes ArchiveBuilder::IndexBytes() const {
  Bytes out;
  out.push_back(static_cast<uint8_t>(storage_kinds_.size()));
  PutU32(out, static_cast<uint32_t>(files_.size()));
  // The position takes the low 24 bits and the archive the top byte: position 5 in archive 2 gives
  // 0x02000005.
  for (const File& file : files_) PutU32(out, file.ordinal | static_cast<uint32_t>(file.archive) << 24);
  for (uint32_t kind : storage_kinds_) PutU32(out, kind << 24);
  return out;
}

Bytes ArchiveBuilder::NamesBytes() const {
  Bytes out;
  for (const File& file : files_) {
    out.push_back(static_cast<uint8_t>(file.name.size()));
    out.insert(out.end(), file.name.begin(), file.name.end());
  }
  return out;
}

Bytes ArchiveBuilder::ArchiveBody(int archive) const {
  Bytes out;
  PutU32(out, 0);
  for (const File& file : files_) {
    if (file.archive != archive) continue;
    const Bytes data = file.blob_kind == kLzma ? LzmaCompress(file.bytes, lzma_preset_) : file.bytes;
    // The size takes the low 30 bits and the kind the top two: 100 packed bytes of kind 1 give
    // 0x40000064.
    PutU32(out, static_cast<uint32_t>(data.size()) | file.blob_kind << 30);
    // A blob that is not stored has a second word before its data: the unpacked size for LZMA, 0
    // for the empty kinds.
    if (file.blob_kind != kStored) PutU32(out, file.blob_kind == kLzma ? static_cast<uint32_t>(file.bytes.size()) : 0);
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

Bytes ArchiveBuilder::ArchiveFile(int archive) const {
  const uint32_t kind = storage_kinds_.at(static_cast<size_t>(archive));
  // Blobs that are LZMA themselves are packed a second time here. Kinds other than kLzmaArchive
  // fall through and are written as the plain body.
  if (kind == kLzmaArchive) return LzmaCompress(ArchiveBody(archive), lzma_preset_);
  return ArchiveBody(archive);
}

bool ArchiveBuilder::Write(const std::string& directory) const {
  std::error_code error;
  // The error is not looked at: if the directory cannot be made, the first WriteFile fails and
  // Write returns false.
  std::filesystem::create_directories(directory, error);
  bool ok = WriteFile(directory + "/" + guest_data::kIndexFileName, IndexBytes()) &&
            WriteFile(directory + "/" + guest_data::kNamesFileName, NamesBytes());
  for (size_t a = 0; ok && a < storage_kinds_.size(); ++a) {
    char name[64];
    std::snprintf(name, sizeof name, guest_data::kArchiveNameFormat, static_cast<int>(a));
    ok = WriteFile(directory + "/" + name, ArchiveFile(static_cast<int>(a)));
  }
  return ok;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A file that cannot be opened gives empty bytes, the same as an empty file.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace archive_builder
