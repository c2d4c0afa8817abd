/*
 * Writes small game folders made of an index, a names file and archives, loads them through an
 * ArchiveManager, and checks name lookup, blob reading, fault reports and shared records. Tests
 * either load a good folder directly, or write it, damage one of its files and then load it.
 * Faults normally go to a recording quit handler, so the call returns and the test can compare the
 * file and message; one test takes the handler away to see the real quit path unwind the thread.
 * The last tests acquire records, two of them from competing threads, and look at load counts and
 * references.
 */
#include "game/data/archive_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game/framework/guest_data.h"
#include "platform/quor/kernel/title_exit.h"
#include "platform/quor/log.h"
#include "platform/quor/log_control.h"
#include "platform/quor/title_state.h"
#include "tests/game/data/game_folder.h"

namespace {

using archive_builder::ArchiveBuilder;
using archive_builder::Bytes;
using data_test::GameFolderTest;

class ArchiveManagerTest : public GameFolderTest {};

TEST_F(ArchiveManagerTest, FindFileRetriesUnderscoresFromTheRight) {
  ArchiveBuilder builder;
  // Ids follow the order of the Add calls, starting at 0, and the expected ids below rest on that.
  builder.Add("name.ext", "1");
  builder.Add("a_b.c", "2");
  builder.Add("x.y.z", "3");
  builder.Add("plain", "4");
  ArchiveManager& manager = Load(builder);
  struct Case {
    const char* name;
    int id;
  };
  // A name that is not found is tried again with its last underscore turned into a dot, then the
  // one before it as well. "a_b_c" matches after one change as "a_b.c"; "x_y_z" first becomes
  // "x_y.z", which does not exist, and then "x.y.z". Case matters, so "Plain" is not found, and an
  // empty name gives -1.
  for (const Case& c : {Case{"name.ext", 0}, Case{"name_ext", 0}, Case{"a_b_c", 1}, Case{"x_y_z", 2}, Case{"plain", 3},
                        Case{"absent", -1}, Case{"absent_name", -1}, Case{"", -1}, Case{"Plain", -1}}) {
    EXPECT_EQ(manager.FindFile(c.name), c.id) << c.name;
  }
  // The caller's text is not changed.
  char name[] = "name_ext";
  manager.FindFile(name);
  EXPECT_STREQ(name, "name_ext");
}

TEST_F(ArchiveManagerTest, DuplicateNamesGoToTheHighestId) {
  ArchiveBuilder builder;
  builder.Add("same.txt", "first");
  builder.Add("other.txt", "x");
  builder.Add("same.txt", "second");
  // 127 characters is the longest name a record can hold: a length byte of 0x80 is refused, as the
  // malformed cases show.
  const std::string long_name(127, 'q');
  builder.Add(long_name, "long");
  ArchiveManager& manager = Load(builder);
  EXPECT_EQ(manager.GetFileCount(), 4u);
  EXPECT_EQ(manager.FindFile("same.txt"), 2);
  // The earlier duplicate loses only the lookup by name. Its id is still valid and still gives its
  // name.
  EXPECT_STREQ(manager.GetFileName(0), "same.txt");
  EXPECT_STREQ(manager.GetFileName(2), "same.txt");
  EXPECT_EQ(manager.GetFileName(3), long_name);
  EXPECT_EQ(manager.FindFile(long_name.c_str()), 3);
  // An id equal to the file count gives an empty text, not a null pointer, so callers can compare
  // or print it.
  EXPECT_STREQ(manager.GetFileName(4), "");
}

TEST_F(ArchiveManagerTest, BlobWalkSkipsEveryKindAndIsCached) {
  ArchiveBuilder builder(7);
  // All files go into archive 6, the last of seven, and the target is the fifth blob there.
  // Reaching it means stepping over one blob of each kind, and a wrong header size for any kind
  // would put the walk off.
  builder.Add("skip.lzma", "packed bytes ahead", archive_builder::kLzma, 6);
  builder.Add("skip.two", "ignored two", archive_builder::kEmpty2, 6);
  builder.Add("skip.three", "ignored three!", archive_builder::kEmpty3, 6);
  builder.Add("skip.stored", "stored", archive_builder::kStored, 6);
  const int target = builder.Add("target.bin", "the wanted bytes", archive_builder::kStored, 6);
  const int packed = builder.Add("packed.bin", std::string(5000, 'p') + "end", archive_builder::kLzma, 6);
  ArchiveManager& manager = Load(builder);
  EXPECT_EQ(manager.GetFileArchive(target), 6);
  const std::string ahead = "packed bytes ahead";
  const int lzma_size = static_cast<int>(archive_builder::LzmaCompress(Bytes(ahead.begin(), ahead.end())).size());
  // The archive starts with 4 bytes of its own. LZMA and empty blobs have an 8-byte header and
  // stored blobs a 4-byte one, followed by their data: 11 is the length of "ignored two", 14 of
  // "ignored three!" and 6 of "stored". The sum is 63 plus the packed size.
  const int expected_offset = 4 + (8 + lzma_size) + (8 + 11) + (8 + 14) + (4 + 6);

  // Loading the index does not walk the archives. The offset is unknown until the first read finds
  // it, and the second read must give the same bytes with the offset already known.
  EXPECT_EQ(manager.GetBlobOffset(target), -1);
  MemoryStream first;
  manager.ReadFile(first, target);
  EXPECT_EQ(Contents(first), "the wanted bytes");
  EXPECT_EQ(manager.GetBlobOffset(target), expected_offset);
  MemoryStream second;
  manager.ReadFile(second, target);
  EXPECT_EQ(Contents(second), "the wanted bytes");
  EXPECT_STREQ(second.source_name(), "target.bin");

  MemoryStream decoded;
  manager.ReadFile(decoded, packed);
  EXPECT_EQ(Contents(decoded), std::string(5000, 'p') + "end");
  // Decoded bytes exist nowhere in the archive, so the stream has to own and free them, unlike a
  // stored file's stream.
  EXPECT_TRUE(decoded.owns_buffer());
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
}

TEST_F(ArchiveManagerTest, StoredFilesShareTheArchiveBytes) {
  ArchiveBuilder builder;
  const int id = builder.Add("shared.bin", "shared bytes");
  ArchiveManager& manager = Load(builder);
  MemoryStream kept;
  manager.ReadFile(kept, id);
  const uint8_t* bytes = kept.buffer();
  {
    // The inner scope ends this stream's life while the first one still points at the same bytes.
    MemoryStream other;
    manager.ReadFile(other, id);
    EXPECT_EQ(other.buffer(), bytes);
    EXPECT_FALSE(other.owns_buffer());
  }
  // Destroying a stored file's stream freed nothing of the archive.
  EXPECT_EQ(Contents(kept), "shared bytes");
  // Nor can writing through it move the archive's buffer.
  kept.Seek(0, kSeekEnd);
  // The stream stands at its end, so these 4 bytes would need a larger buffer. A stream that does
  // not own its buffer cannot grow it: Write gives 0 and the address stays.
  EXPECT_EQ(kept.Write("more", 4), 0);
  EXPECT_EQ(kept.buffer(), bytes);
}

TEST_F(ArchiveManagerTest, LzmaArchivesAndEmptyBlobs) {
  ArchiveBuilder builder(2);
  // Archive 1 is compressed as a whole, so a stored file in it is decoded once, while the LZMA
  // file has its own layer inside the archive's.
  builder.SetStorageKind(1, archive_builder::kLzmaArchive);
  const int stored = builder.Add("in.lzma.archive", std::string(9000, 's'), archive_builder::kStored, 1);
  const int packed = builder.Add("packed.in.lzma", "both layers", archive_builder::kLzma, 1);
  const int empty = builder.Add("empty.blob", "never read", archive_builder::kEmpty2, 1);
  ArchiveManager& manager = Load(builder);
  MemoryStream a, b;
  manager.ReadFile(a, stored);
  manager.ReadFile(b, packed);
  EXPECT_EQ(Contents(a), std::string(9000, 's'));
  EXPECT_EQ(Contents(b), "both layers");
  const uint8_t data[3] = {1, 2, 3};
  // The stream already holds three bytes. Reading an empty blob leaves both its pointer and its
  // size alone and raises no fault, so a caller that reuses a stream would still see its earlier
  // contents.
  MemoryStream untouched(kStreamRead, 3, data);
  manager.ReadFile(untouched, empty);
  EXPECT_EQ(untouched.buffer(), data);
  EXPECT_EQ(untouched.size(), 3);
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
}

// A malformed file ends the title with a line naming it; the destination stays empty.
TEST_F(ArchiveManagerTest, MalformedFilesEndTheTitle) {
  const std::string archive0 = "data000.bar";
  // The offsets patched below come from this layout. After 4 leading bytes, blob 0 takes 4 + 10
  // bytes, blob 1 starts at 18 and takes 4 + 11, and blob 2 starts at 33 with an 8-byte header.
  // Changing a text here moves those offsets.
  auto good = [] {
    ArchiveBuilder builder(1);
    builder.Add("one.bin", "first file");
    builder.Add("two.bin", "second file");
    builder.Add("three.bin", std::string(3000, 't'), archive_builder::kLzma);
    return builder;
  };
  // Writes the value with its low byte first, as the files store it: 4000 becomes A0 0F 00 00.
  auto patch_u32 = [](Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  struct Case {
    const char* what;
    std::function<void(ArchiveBuilder&)> write;  // writes the folder
    int read_id;                                  // -2: the fault comes from LoadIndex
    std::string file;
    std::string fault;
  };
  const std::vector<Case> cases = {
      {"archive count byte 0x80",
       [&](ArchiveBuilder& b) {
         // The whole folder is written in good order first and then one file is replaced, so the
         // damage is the only thing wrong. The other cases work the same way.
         b.Write(data_test::Root());
         Bytes index = b.IndexBytes();
         index[0] = 0x80;
         data_test::WriteRootFile(guest_data::kIndexFileName, index);
       },
       -2, "info.bar", "archive count byte 0x80 is 128 or more"},
      {"index shorter than its tables",
       [&](ArchiveBuilder& b) {
         b.Write(data_test::Root());
         Bytes index = b.IndexBytes();
         index.resize(index.size() - 1);
         data_test::WriteRootFile(guest_data::kIndexFileName, index);
       },
       -2, "info.bar", "too few for 3 files and 1 archives"},
      {"index without header",
       [&](ArchiveBuilder& b) {
         b.Write(data_test::Root());
         data_test::WriteRootFile(guest_data::kIndexFileName, {1, 0});
       },
       -2, "info.bar", "shorter than its 5-byte header"},
      {"names length byte 128",
       [&](ArchiveBuilder& b) {
         b.Write(data_test::Root());
         Bytes names = b.NamesBytes();
         // The first record is a length byte and the 7 letters of "one.bin", 8 bytes in all, so
         // the second record's length is at offset 8.
         names[8] = 0x80;  // the second record's length
         data_test::WriteRootFile(guest_data::kNamesFileName, names);
       },
       -2, "names.bar", "record 1 at offset 8 has length byte 0x80"},
      {"names record past the end",
       [&](ArchiveBuilder& b) {
         b.Write(data_test::Root());
         Bytes names = b.NamesBytes();
         names.resize(names.size() - 2);
         data_test::WriteRootFile(guest_data::kNamesFileName, names);
       },
       -2, "names.bar", "record 2 at offset 16 needs 9 bytes, past the end"},
      {"archive number at or above the count",
       [&](ArchiveBuilder& b) {
         b.Write(data_test::Root());
         Bytes index = b.IndexBytes();
         // The index has a 5-byte header and then 4 bytes for each file, so file 1's entry is at
         // offset 9. The shift puts archive number 5 in the top byte and leaves blob 1 below it.
         // Loading accepts this entry; the fault comes when the file is read.
         patch_u32(index, 5 + 4, 1 | 5u << 24);
         data_test::WriteRootFile(guest_data::kIndexFileName, index);
       },
       1, "info.bar", "lies in archive 5, at or above the archive count 1"},
      {"file id at the file count", [&](ArchiveBuilder& b) { b.Write(data_test::Root()); }, 3, "info.bar",
       "file id 3 is at or above the file count 3"},
      {"file id -1", [&](ArchiveBuilder& b) { b.Write(data_test::Root()); }, -1, "info.bar",
       "file id -1 is at or above the file count 3"},
      {"ordinal past the last blob",
       [&](ArchiveBuilder& b) {
         b.Write(data_test::Root());
         Bytes index = b.IndexBytes();
         // The top byte is 0, so the file stays in archive 0 but now asks for blob 7 where there
         // are three.
         patch_u32(index, 5 + 4, 7);
         data_test::WriteRootFile(guest_data::kIndexFileName, index);
       },
       1, archive0, "is blob 7, but the archive ends after 3 blobs"},
      {"blob size past the archive's end",
       [&](ArchiveBuilder& b) {
         b.Write(data_test::Root());
         Bytes body = b.ArchiveBody(0);
         patch_u32(body, 4 + 4 + 10, 4000);  // the second blob's header
         data_test::WriteRootFile(archive0, body);
       },
       1, archive0, "blob of 4000 bytes at offset 18 runs past the end"},
      {"blob size past the end, walking to a later blob",
       [&](ArchiveBuilder& b) {
         b.Write(data_test::Root());
         Bytes body = b.ArchiveBody(0);
         // The broken size belongs to blob 0 while blob 2 is wanted. The walk is thrown past the
         // end after one blob, so the message counts the blobs found instead of giving a blob's
         // size.
         patch_u32(body, 4, 0x3FFFFFFF);
         data_test::WriteRootFile(archive0, body);
       },
       2, archive0, "is blob 2, but the archive ends after 1 blobs"},
      {"LZMA blob that decodes short",
       [&](ArchiveBuilder& b) {
         b.Write(data_test::Root());
         Bytes body = b.ArchiveBody(0);
         // Blob 2 starts at 33, and its unpacked size is the second word of its header, at 37.
         // 3001 is one more than the data really decodes to, which shows that the decoded length
         // is compared exactly.
         patch_u32(body, 4 + 14 + 15 + 4, 3001);  // the third blob's unpacked size
         data_test::WriteRootFile(archive0, body);
       },
       2, archive0, "the LZMA data does not decode to its 3001 bytes"},
      {"truncated LZMA archive",
       [&](ArchiveBuilder& b) {
         b.SetStorageKind(0, archive_builder::kLzmaArchive);
         b.Write(data_test::Root());
         Bytes packed = b.ArchiveFile(0);
         packed.resize(packed.size() / 2);
         data_test::WriteRootFile(archive0, packed);
       },
       0, archive0, "the LZMA data does not decode"},
      {"LZMA archive shorter than its header",
       [&](ArchiveBuilder& b) {
         b.SetStorageKind(0, archive_builder::kLzmaArchive);
         b.Write(data_test::Root());
         data_test::WriteRootFile(archive0, {0x5D, 0, 0});
       },
       0, archive0, "shorter than the 13-byte LZMA header"},
      {"archive of an unknown kind is empty",
       [&](ArchiveBuilder& b) {
         // Loading does not refuse an unknown storage kind. The archive counts as having no blobs,
         // so even blob 0 is past its end when it is read.
         b.SetStorageKind(0, 7);
         b.Write(data_test::Root());
       },
       0, archive0, "is blob 0, but the archive ends before it"},
      {"missing archive file",
       [&](ArchiveBuilder& b) {
         b.Write(data_test::Root());
         std::filesystem::remove(data_test::Root() + "/" + archive0);
       },
       0, archive0, "cannot be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // gtest runs SetUp once for a whole test, so each case calls it again. The check for zero
    // faults further down relies on nothing being left from the case before.
    SetUp();
    ArchiveBuilder builder = good();
    c.write(builder);
    ArchiveManager& manager = LoadWritten();
    // Each names the file by its path in the game folder.
    const std::string file = data_test::Root() + "/" + c.file;
    // The recording handler lets LoadIndex return after its fault, so there is something to check
    // here. With no usable index there is nothing to read, and the case ends.
    if (c.read_id == -2) {
      ExpectFault(file, c.fault);
      continue;
    }
    // In the remaining cases the damage must pass unnoticed at load, so that the fault checked
    // below surely comes from the read.
    ASSERT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
    MemoryStream stream;
    manager.ReadFile(stream, c.read_id);
    ExpectFault(file, c.fault);
    EXPECT_EQ(stream.size(), 0);
    // The failed read still names the file it was for: the reader's own fault on the empty stream names it.
    const char* const names[] = {"one.bin", "two.bin", "three.bin"};
    // Ids -1 and 3 have no entry in the names, so the stream keeps its default name.
    EXPECT_STREQ(stream.source_name(), c.read_id >= 0 && c.read_id < 3 ? names[c.read_id] : "memory stream");
  }
}

// At start every archive the index names is opened and its first byte read: the first missing or unreadable
// one is the fault, named by its path; a folder whose archives are all there passes, an empty one too (its
// contents are judged when a file of it is read).
TEST_F(ArchiveManagerTest, TheStartCheckNamesTheFirstArchiveMissingOrUnreadable) {
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::string file;  // "" for no fault
    std::string fault;
  };
  const std::string root = data_test::Root();
  const std::vector<Case> cases = {
      {"all there", [] {}, "", ""},
      {"an empty archive", [&] { data_test::WriteRootFile("data001.bar", {}); }, "", ""},
      {"the first missing", [&] { std::filesystem::remove(root + "/data000.bar"); }, "data000.bar", "cannot be opened"},
      {"the second missing", [&] { std::filesystem::remove(root + "/data001.bar"); }, "data001.bar", "cannot be opened"},
      {"the second and third missing: the first of them",
       [&] {
         // Both are removed to show that the check goes through the archives in order and reports
         // the lower number.
         std::filesystem::remove(root + "/data001.bar");
         std::filesystem::remove(root + "/data002.bar");
       },
       "data001.bar", "cannot be opened"},
      {"the last a folder",
       [&] {
         // A folder in the archive's place can be opened but not read, which gives "read error"
         // where a missing file gives "cannot be opened".
         std::filesystem::remove(root + "/data002.bar");
         std::filesystem::create_directory(root + "/data002.bar");
       },
       "data002.bar", "read error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    ArchiveBuilder builder(3);
    for (int archive = 0; archive < 3; ++archive) builder.Add("f" + std::to_string(archive), "bytes", archive_builder::kStored, archive);
    ArchiveManager& manager = Load(builder);
    // The damage is done after the index is loaded, so CheckArchives has to look at the files on
    // disk and cannot rely on what loading saw.
    c.damage();
    ASSERT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
    manager.CheckArchives();
    if (c.file.empty()) {
      EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
    } else {
      ExpectFault(root + "/" + c.file, c.fault);
    }
  }
}

// Without a test's handler the fault takes the title's quit path: a log line, then the title ends by
// unwinding the calling thread.
TEST_F(ArchiveManagerTest, FaultEndsTheTitleThroughTheQuitPath) {
  // With no handler set, a fault throws instead of returning, so each call expected to fail has to
  // sit inside EXPECT_THROW.
  data_fault_control::SetQuitHandler(nullptr);
  quor::app::ResetTitleState();
  quor::log::control::BeginCapture();
  ArchiveManager manager;
  // No folder has been written in this test, so the index file is missing and the load fails at
  // its first step.
  EXPECT_THROW(manager.LoadIndex(), quor::kernel::TitleExitUnwind);
  quor::log::control::EndCapture();
  EXPECT_TRUE(quor::app::TitleExitRequested());
  // The exit request is kept outside the manager and outlives the throw. It is cleared so that the
  // second half starts without one.
  quor::app::ResetTitleState();
  // An error naming the file where the player's folder holds it, and why it could not be read.
  bool logged = false;
  const std::string expected =
      "data file \"" + data_test::Root() + "/info.bar\": cannot be opened (No such file or directory)";
  for (const auto& line : quor::log::control::CapturedLines())
    logged = logged || (line.category == "game" && line.level == quor::log::kError && line.text == expected);
  EXPECT_TRUE(logged);
  // A load that unwinds leaves the manager empty, not half filled.
  EXPECT_EQ(manager.GetFileCount(), 0u);

  // A fault inside a read unwinds out of the archive's lock: the next read of that archive goes on.
  ArchiveBuilder builder;
  const int bad = builder.Add("bad.bin", std::string(3000, 'b'), archive_builder::kLzma);
  const int good = builder.Add("good.bin", "good");
  ASSERT_TRUE(builder.Write(data_test::Root()));
  Bytes body = builder.ArchiveBody(0);
  // The blob starts at 4 and its unpacked size at 8, so this is the size's second byte. 3000 is
  // 0x0BB8; turning over 0x0B gives 0xF4B8, or 62648 bytes.
  body[4 + 4 + 1] ^= 0xFF;  // the LZMA blob claims more unpacked bytes than its data holds
  data_test::WriteRootFile("data000.bar", body);
  ArchiveManager& loaded = LoadWritten();
  MemoryStream failed;
  // Both files lie in the same archive. If the unwinding left the archive's lock held, the read of
  // the good file below would wait on it.
  EXPECT_THROW(loaded.ReadFile(failed, bad), quor::kernel::TitleExitUnwind);
  quor::app::ResetTitleState();
  EXPECT_EQ(failed.size(), 0);
  MemoryStream stream;
  // The recording handler is put back first, so the good read no longer runs with the throwing
  // quit path.
  data_fault_control::SetQuitHandler(&data_test::RecordingQuit);
  loaded.ReadFile(stream, good);
  EXPECT_EQ(Contents(stream), "good");
}

struct CountedRecord : ResourceRecord {
  // A copy of the file's contents. The loader has to copy what it needs, because the record's
  // stream is null once Acquire returns.
  std::string bytes;
};

TEST_F(ArchiveManagerTest, AcquireLoadsOnceAndShares) {
  ArchiveBuilder builder;
  // One file more than there are locks. With 1536 locks, id 1535 is the last that can be acquired
  // and 1536 the first that cannot, and each file's text carries its own id.
  for (int i = 0; i < kResourceLockCount + 1; ++i) builder.Add(std::string("f").append(std::to_string(i)), std::string("#").append(std::to_string(i)));
  ArchiveManager& manager = Load(builder);
  std::atomic<int> loads{0};
  // The loader gets the stream both as an argument and through the record; the two are the same
  // while it runs. The counter is atomic because either thread may be the one that loads.
  auto load = [&](CountedRecord& record, Stream* stream) {
    ++loads;
    EXPECT_EQ(record.stream, stream);
    auto& memory = static_cast<MemoryStream&>(*stream);
    record.bytes = Contents(memory);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the other thread reaches the lock meanwhile
  };
  CountedRecord* results[2] = {};
  std::thread a([&] { results[0] = manager.Acquire<CountedRecord>(1535, load); });
  std::thread b([&] { results[1] = manager.Acquire<CountedRecord>(1535, load); });
  a.join();
  b.join();
  EXPECT_EQ(loads.load(), 1);
  ASSERT_NE(results[0], nullptr);
  EXPECT_EQ(results[0], results[1]);
  // Each Acquire adds a reference, also for the thread that found the record already loaded.
  EXPECT_EQ(results[0]->reference_count, 2);
  EXPECT_EQ(results[0]->bytes, "#1535");
  EXPECT_EQ(results[0]->stream, nullptr);
  EXPECT_EQ(results[0]->tag, kResourceTag);
  EXPECT_EQ(results[0]->file_id, 1535);
  EXPECT_EQ(manager.FindRecord(1535), results[0]);

  // The file exists in the index, but its id has no lock. The answer is null with a fault, and the
  // load count stays at 1, so the loader was never called.
  EXPECT_EQ(manager.Acquire<CountedRecord>(1536, load), nullptr);
  ExpectFault("f1536", "file id 1536 is beyond the 1536 resource locks");
  EXPECT_EQ(loads.load(), 1);

  // Two ids asking for one variant: the second waits on the variant's lock for the first one's load.
  std::atomic<bool> loading{false};
  auto slow = [&](CountedRecord& record, Stream* stream) {
    ++loads;
    loading = true;
    record.bytes = Contents(static_cast<MemoryStream&>(*stream));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  };
  CountedRecord* variants[2] = {};
  // The second number chooses the file that is loaded: both calls name 30 and the record holds
  // "#30", not "#10" or "#20". The flag set inside the loader holds the second thread back until
  // the first is surely in its load; without it the two might never overlap.
  std::thread first([&] { variants[0] = manager.Acquire<CountedRecord>(10, 30, slow); });
  while (!loading) std::this_thread::yield();
  std::thread second([&] { variants[1] = manager.Acquire<CountedRecord>(20, 30, slow); });
  first.join();
  second.join();
  // One load from the first half of the test and one here for both callers.
  EXPECT_EQ(loads.load(), 2);
  ASSERT_NE(variants[0], nullptr);
  EXPECT_EQ(variants[0], variants[1]);
  EXPECT_EQ(variants[0]->bytes, "#30");
  EXPECT_EQ(variants[0]->reference_count, 2);
}

// Adds nothing to the base record. It only gives Acquire a second type to ask for.
struct OtherRecord : ResourceRecord {};

TEST_F(ArchiveManagerTest, RefusalsNameTheFileOrTheIndexForAnUnnamedId) {
  ArchiveBuilder builder;
  builder.Add("a", "1");  // a one-character name
  ArchiveManager& manager = Load(builder);
  auto load = [](ResourceRecord&, Stream*) {};
  ASSERT_NE(manager.Acquire<CountedRecord>(0, load), nullptr);
  quor::log::control::BeginCapture();
  // File 0 is already cached as a CountedRecord. Returning it as another type would give the
  // caller a pointer to the wrong kind of object, so the answer is null and a log line with the
  // file's name and id.
  EXPECT_EQ(manager.Acquire<OtherRecord>(0, load), nullptr);
  quor::log::control::EndCapture();
  EXPECT_TRUE(quor::log::control::Captured("\"a\" (file 0) is cached as another kind"));
  // An id beyond the locks and the index has no name: the fault names the index file.
  EXPECT_EQ(manager.Acquire<CountedRecord>(2000, load), nullptr);
  ExpectFault(guest_data::kIndexFileName, "file id 2000 is beyond");
}

}  // namespace
