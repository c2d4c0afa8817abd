// Reading every file of a 64 MiB LZMA-compressed archive through the ArchiveManager, against liblzma
// decoding the same stream in one call; and the second read of a blob, which walks nothing.

#include <benchmark/benchmark.h>
#include <lzma.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/data/archive_manager.h"
#include "game/framework/game_globals.h"
#include "game/framework/guest_data.h"
#include "tests/support/archive_builder.h"


namespace {

// Times decoding through the game's own archive path against a bare liblzma call on identical
// bytes, so the gap between the two is the manager's overhead. All three benchmarks share one
// temporary folder, built on first use and before any timed loop; it registers itself as a search
// root, which has to happen before a manager loads its index. The first two report throughput over
// the same byte count, so their rates compare directly.
constexpr int kFiles = 256;
constexpr size_t kFileSize = 256 * 1024;  // 64 MiB in all

struct Folder {
  std::string path;
  archive_builder::Bytes packed;  // the archive file as written
  size_t unpacked = 0;

  Folder() {
    // The process id keeps two runs at the same time from writing into, or deleting, each other's
    // folder.
    path = (std::filesystem::temp_directory_path() / ("orvandel-bench-" + std::to_string(getpid()))).string();
    archive_builder::ArchiveBuilder builder(1);
    builder.SetStorageKind(0, archive_builder::kLzmaArchive);
    builder.SetLzmaPreset(1);
    // Text-like data from a small vocabulary: it compresses about as well as the game's data does.
    static const char* const kWords[] = {"region ", "mesh ", "light ", "entity ", "0.250 ", "1024 ", "frame\n",
                                         "texture ", "x ", "y ", "z ", "-3.5 ", "model ", "bone ", "42 ", "name "};
    uint32_t seed = 1;
    for (int f = 0; f < kFiles; ++f) {
      std::string text;
      while (text.size() < kFileSize) {
        // Unsigned arithmetic wraps, so the text is the same on every run. The top four bits pick
        // one of the 16 words: seed 1 becomes 1015568748, whose top bits are 3, giving "entity ".
        // Changing the word count means changing the shift.
        seed = seed * 1664525 + 1013904223;
        text += kWords[seed >> 28];
      }
      // The last word may overshoot; the cut makes each file exactly 262144 bytes, which the
      // throughput figures count on.
      text.resize(kFileSize);
      builder.Add("file" + std::to_string(f) + ".bin", text);
    }
    builder.Write(path);
    AddFileSearchRoot(GetSearchRootList(), path.c_str());
    packed = builder.ArchiveFile(0);
    unpacked = builder.ArchiveBody(0).size();
  }
  ~Folder() {
    std::error_code error;
    std::filesystem::remove_all(path, error);
  }
};

Folder& GetFolder() {
  static Folder folder;
  return folder;
}

void BM_ArchiveManagerReadEveryFile(benchmark::State& state) {
  GetFolder();
  for (auto _ : state) {
    // A new manager each iteration, so nothing decoded in the previous one is reused.
    ArchiveManager manager;
    manager.LoadIndex();
    uint64_t sum = 0;
    for (int id = 0; id < kFiles; ++id) {
      MemoryStream stream;
      manager.ReadFile(stream, id);
      sum += stream.buffer()[stream.size() - 1];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * static_cast<int64_t>(kFileSize));
}

void BM_LiblzmaOneCall(benchmark::State& state) {
  Folder& folder = GetFolder();
  for (auto _ : state) {
    // A fresh body each time, as the archive manager makes one.
    std::unique_ptr<uint8_t[]> out(new uint8_t[folder.unpacked]);
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    // The first 5 bytes hold the LZMA properties; liblzma allocates the options from them, hence
    // the free below.
    lzma_properties_decode(&filters[0], nullptr, folder.packed.data(), 5);
    // Compressed data starts after the 5 property bytes and an 8-byte size field.
    size_t in_position = 13, out_position = 0;
    lzma_raw_buffer_decode(filters, nullptr, folder.packed.data(), &in_position, folder.packed.size(), out.get(),
                           &out_position, folder.unpacked);
    std::free(filters[0].options);
    if (out_position != folder.unpacked) state.SkipWithError("liblzma decoded short");
    benchmark::DoNotOptimize(out.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * static_cast<int64_t>(kFileSize));
}

void BM_SecondReadOfTheLastBlob(benchmark::State& state) {
  GetFolder();
  ArchiveManager manager;
  manager.LoadIndex();
  MemoryStream first;
  // This untimed read does the decoding, leaving only the repeat to be measured.
  manager.ReadFile(first, kFiles - 1);
  for (auto _ : state) {
    MemoryStream stream;
    manager.ReadFile(stream, kFiles - 1);
    benchmark::DoNotOptimize(stream.buffer());
  }
}

BENCHMARK(BM_ArchiveManagerReadEveryFile)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_LiblzmaOneCall)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_SecondReadOfTheLastBlob);

}  // namespace

BENCHMARK_MAIN();
