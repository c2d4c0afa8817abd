#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <sys/resource.h>

#include "platform/quor/kernel/async_request.h"
#include "platform/quor/kernel/content.h"
#include "platform/quor/kernel/file_digest.h"
#include "platform/quor/kernel/file_io.h"
#include "platform/quor/kernel/system_control.h"
#include "platform/quor/kernel/system_ui.h"
#include "platform/quor/kernel/user_settings.h"
#include "platform/quor/kernel/xam.h"
#include "platform/quor/kernel/xam_control.h"
#include "platform/sdk/sys/sys.h"

namespace k = quor::kernel;
namespace fs = std::filesystem;

namespace {

// Gives each test an empty user data folder and a reset system. data_ names the package that Open
// works on; a test changes its file_name to turn to another package.
class SystemStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart; remove_all clears what a run
    // that was cut off may have left under the same id.
    root_ = fs::temp_directory_path() / ("orvandel-system-" + std::to_string(getpid()));
    fs::remove_all(root_);
    k::ResetSystem();
    k::ResetXam();
    k::SetUserDataRoot(root_.string());
    data_.device_id = 1;
    data_.content_type = 1;
    std::snprintf(data_.file_name, sizeof data_.file_name, "PKG");
  }
  void TearDown() override {
    k::ResetSystem();
    fs::remove_all(root_);
  }
  // Opens or creates the package in data_ under the root name save and returns the final status.
  // Refusals such as a missing device arrive as the request's result, so the call itself must
  // still answer pending. The request lives on this stack frame, which is why the function waits
  // before returning.
  uint32_t Open(uint32_t flags, uint64_t size = 0) {
    SysOverlapped request;
    EXPECT_EQ(XamContentCreateEx(0, "save", &data_, flags, &disposition_, nullptr, 0, size, &request), kXamIoPending);
    return k::GetOverlappedResult(&request, nullptr, true);
  }
  fs::path root_;
  XamContentData data_;
  uint32_t disposition_ = 0;
};

TEST_F(SystemStandIn, PackagesAreFoldersMountedUnderTheirRootName) {
  EXPECT_EQ(Open(kXamContentOpenAlways), kXamDeviceNotConnected);
  EXPECT_EQ(XamContentGetDeviceState(1, nullptr), kXamDeviceNotConnected);
  k::AddStorageDevice(1, "Hard Drive", 1 << 20);
  EXPECT_EQ(XamContentGetDeviceState(1, nullptr), kXamSuccess);
  XamDeviceData described;
  ASSERT_EQ(XamContentGetDeviceData(1, &described), kXamSuccess);
  EXPECT_EQ(described.device_id, 1u);
  EXPECT_EQ(described.free_bytes, 1u << 20);
  EXPECT_EQ(Open(kXamContentOpenExisting), kXamFileNotFound);
  // The device has 1 << 20 = 1,048,576 bytes, less than the 5,000,000 asked for.
  EXPECT_EQ(Open(kXamContentOpenAlways, 5000000), kXamDiskFull) << "larger than the free space";
  EXPECT_EQ(Open(kXamContentOpenAlways, 100), kXamSuccess);
  EXPECT_EQ(disposition_, 1u);
  const std::string folder = k::PackageFolder(1, 0, "PKG");
  EXPECT_TRUE(fs::is_directory(folder));
  // Free space falls by what XamContentCalculateSize gives for 100 bytes, the size the package was
  // created with.
  EXPECT_EQ(k::DeviceFreeBytes(1), (1u << 20) - XamContentCalculateSize(100, 0));
  EXPECT_EQ(XamTranslateTitlePath("save:\\a\\b.dat"), folder + "/a/b.dat");
  // A path that climbs out with .. yields an empty string instead of a host path.
  EXPECT_EQ(XamTranslateTitlePath("save:\\..\\x"), "");
  // This second open is counted and the two refused ones after it are not, so two closes are
  // needed before save: is unmounted.
  EXPECT_EQ(Open(kXamContentOpenExisting), kXamSuccess) << "the same package opens again under its root";
  EXPECT_EQ(Open(kXamContentCreateAlways), kXamAlreadyExists) << "but is not remade while open";
  std::snprintf(data_.file_name, sizeof data_.file_name, "OTHER");
  EXPECT_EQ(Open(kXamContentOpenAlways), kXamAlreadyExists) << "the root name is in use";
  std::snprintf(data_.file_name, sizeof data_.file_name, "PKG");
  EXPECT_EQ(XamContentDelete(0, &data_, nullptr), kXamAccessDenied) << "an open package stays";
  EXPECT_EQ(XamContentClose("save", nullptr), kXamSuccess);
  EXPECT_EQ(XamTranslateTitlePath("save:\\b.dat"), folder + "/b.dat") << "opened twice, closed once";
  EXPECT_EQ(XamContentClose("save", nullptr), kXamSuccess);
  EXPECT_EQ(XamTranslateTitlePath("save:\\b.dat"), "") << "no longer mounted";
  EXPECT_EQ(Open(kXamContentOpenExisting), kXamSuccess);
  EXPECT_EQ(disposition_, 2u);
  XamContentClose("save", nullptr);
  EXPECT_EQ(XamContentDelete(0, &data_, nullptr), kXamSuccess);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(k::DeviceFreeBytes(1), 1u << 20) << "its space is back";

  std::snprintf(data_.file_name, sizeof data_.file_name, "../up");
  EXPECT_EQ(XamContentDelete(0, &data_, nullptr), kXamInvalidParameter);
  k::RemoveStorageDevice(1);
  EXPECT_EQ(XamContentGetDeviceState(1, nullptr), kXamDeviceNotConnected);
  XamDeviceData device;
  EXPECT_EQ(XamContentGetDeviceData(1, &device), kXamDeviceNotConnected);

  // A root name is a plain name of at most 16 characters; an accepted call clears the licence mask.
  k::AddStorageDevice(1, "Hard Drive", 1 << 20);
  std::snprintf(data_.file_name, sizeof data_.file_name, "PKG");
  struct Root {
    const char* name;
    bool taken;
  };
  // The first name has 10 letters and 6 digits, exactly 16 characters; the second has 17. An
  // underscore is refused in front but taken inside a name.
  for (const Root& r : {Root{"abcdefghij012345", true}, Root{"abcdefghij0123456", false}, Root{"", false},
                        Root{"_save", false}, Root{"sa/ve", false}, Root{"s_a-v.e", true}}) {
    SysOverlapped request;
    // 7 is a marker: it must become 0 in an accepted call and survive a refused one.
    uint32_t license = 7;
    const uint32_t status =
        XamContentCreateEx(0, r.name, &data_, kXamContentOpenAlways, &disposition_, &license, 0, 0, &request);
    EXPECT_EQ(status, r.taken ? kXamIoPending : kXamInvalidParameter) << r.name;
    EXPECT_EQ(license, r.taken ? 0u : 7u) << r.name;
    if (r.taken) {
      // The request goes out of scope with this round of the loop, so it has to be finished here.
      EXPECT_EQ(k::GetOverlappedResult(&request, nullptr, true), kXamSuccess) << r.name;
      XamContentClose(r.name, nullptr);
    }
  }
}

TEST_F(SystemStandIn, FilesByHandleInAMountedPackage) {
  k::AddStorageDevice(1, "Hard Drive", 1 << 20);
  ASSERT_EQ(Open(kXamContentOpenAlways), kXamSuccess);
  k::Handle file = 0;
  EXPECT_EQ(k::CreateFile("save:\\f.dat", k::kFileGenericRead, 1, k::kFileOpenExisting, 0x80, &file), kXamFileNotFound);
  EXPECT_EQ(k::CreateFile("other:\\f.dat", k::kFileGenericWrite, 0, k::kFileCreateAlways, 0x80, &file),
            kXamPathNotFound);
  ASSERT_EQ(k::CreateFile("save:\\f.dat", k::kFileGenericWrite, 0, k::kFileCreateAlways, 0x80, &file), 0u);
  uint32_t done = 0;
  // Three of the five bytes are written before the simulated full disk, and done reports those
  // three. The limit is cleared before the next file is written.
  k::FailWritesAfter(3);
  EXPECT_EQ(k::WriteFile(file, "hello", 5, &done), kXamDiskFull);
  EXPECT_EQ(done, 3u);
  k::FailWritesAfter(std::nullopt);
  EXPECT_TRUE(Sys_CloseHandle(file));
  ASSERT_EQ(k::CreateFile("save:\\g.dat", k::kFileGenericWrite, 0, k::kFileCreateAlways, 0x80, &file), 0u);
  EXPECT_EQ(k::WriteFile(file, "world", 5, &done), 0u);
  EXPECT_TRUE(k::CloseFile(file));
  // The target already holds the 3 bytes of the failed write, so this also shows that a move
  // replaces an existing file.
  EXPECT_EQ(k::MoveFile("save:\\g.dat", "save:\\f.dat"), 0u);
  char bytes[8] = {};
  ASSERT_EQ(k::CreateFile("save:\\f.dat", k::kFileGenericRead, 1, k::kFileOpenExisting, 0x80, &file), 0u);
  EXPECT_EQ(k::ReadFile(file, bytes, sizeof bytes, &done), 0u);
  EXPECT_EQ(std::string(bytes, done), "world");
  // A read of a handle that names no file reads nothing, and says so; one need not ask for the count.
  done = 7;
  EXPECT_NE(k::ReadFile(file + 1000, bytes, sizeof bytes, &done), 0u);
  EXPECT_EQ(done, 0u);
  // The five bytes were all read above, so this read starts at the end of the file; that is a
  // success too.
  EXPECT_EQ(k::ReadFile(file, bytes, sizeof bytes, nullptr), 0u);
  const std::string host = k::PackageFolder(1, 0, "PKG") + "/f.dat";
  // Faults are keyed by the host path, not the save: path. This one strikes a handle that is
  // already open, the open fault below a new CreateFile.
  k::SetFileReadFault(host, k::kFileCorrupt);
  EXPECT_EQ(k::ReadFile(file, bytes, sizeof bytes, &done), k::kFileCorrupt);
  k::CloseFile(file);
  k::SetFileOpenFault(host, k::kDiskCorrupt);
  EXPECT_EQ(k::CreateFile("save:\\f.dat", k::kFileGenericRead, 1, k::kFileOpenExisting, 0x80, &file), k::kDiskCorrupt);
  EXPECT_FALSE(fs::exists(k::PackageFolder(1, 0, "PKG") + "/g.dat"));
}

// Writes the whole file through the title.
void WriteThroughTitle(const char* path, const std::string& bytes) {
  k::Handle file = 0;
  ASSERT_EQ(k::CreateFile(path, k::kFileGenericWrite, 0, k::kFileCreateAlways, 0x80, &file), 0u);
  uint32_t done = 0;
  EXPECT_EQ(k::WriteFile(file, bytes.data(), static_cast<uint32_t>(bytes.size()), &done), 0u);
  EXPECT_TRUE(k::CloseFile(file));
}

// What opening the file for reading returns, and what it reads.
uint32_t ReadThroughTitle(const char* path, std::string* bytes) {
  k::Handle file = 0;
  const uint32_t opened = k::CreateFile(path, k::kFileGenericRead, 1, k::kFileOpenExisting, 0x80, &file);
  bytes->clear();
  if (opened != 0) return opened;
  // One read of at most 64 bytes is made, enough for the short texts of these tests but not for
  // longer files.
  char block[64];
  uint32_t done = 0;
  k::ReadFile(file, block, sizeof block, &done);
  bytes->assign(block, done);
  k::CloseFile(file);
  return 0;
}

// Goes around the title's file calls, so no digest is updated. The temporary stream is closed at
// the end of the statement, which puts the bytes in the file before the function returns.
void WriteOutside(const std::string& host, const std::string& bytes) {
  std::ofstream(host, std::ios::binary | std::ios::trunc) << bytes;
}

// The console tells a content file changed outside the title: it reads as corrupt. The storage device
// keeps a digest beside each file the title writes in a package for that.
TEST_F(SystemStandIn, AContentFileChangedOutsideTheTitleOpensAsCorrupt) {
  k::AddStorageDevice(1, "Hard Drive", 1 << 20);
  ASSERT_EQ(Open(kXamContentOpenAlways), kXamSuccess);
  const std::string host = k::PackageFolder(1, 0, "PKG") + "/f.dat";
  const std::string written = "twelve bytes";
  // change runs between the title's write and its read; opens is the expected status of that open,
  // and reads the text it gives.
  struct Case {
    const char* what;
    std::function<void()> change;
    uint32_t opens;
    std::string reads;
  };
  // The changed texts of twelve bytes keep the length, so a size check could not tell them apart.
  // Writing identical bytes again passes, since it is the content that counts and not who wrote
  // last.
  const Case cases[] = {
      {"untouched", [] {}, 0, written},
      {"its first byte changed", [&] { WriteOutside(host, "Twelve bytes"); }, k::kFileCorrupt, ""},
      {"a byte changed", [&] { WriteOutside(host, "twelVe bytes"); }, k::kFileCorrupt, ""},
      {"cut short", [&] { WriteOutside(host, "twelve"); }, k::kFileCorrupt, ""},
      {"the same bytes written again", [&] { WriteOutside(host, written); }, 0, written},
      // A file written before digests were kept reads as it stands.
      {"changed, with no digest",
       [&] {
         // With the digest file gone there is nothing to compare with, so even changed bytes are
         // accepted.
         WriteOutside(host, "older bytes");
         fs::remove(k::DigestFilePath(host));
       },
       0, "older bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Writes file and digest afresh, so a case does not inherit the damage done by the one before.
    WriteThroughTitle("save:\\f.dat", written);
    c.change();
    std::string bytes;
    EXPECT_EQ(ReadThroughTitle("save:\\f.dat", &bytes), c.opens);
    EXPECT_EQ(bytes, c.reads);
  }
  // The digest goes with a rename over the file, and with its delete.
  WriteThroughTitle("save:\\f.dat", written);
  WriteThroughTitle("save:\\g.dat", "renamed");
  ASSERT_EQ(k::MoveFile("save:\\g.dat", "save:\\f.dat"), 0u);
  std::string bytes;
  EXPECT_EQ(ReadThroughTitle("save:\\f.dat", &bytes), 0u);
  EXPECT_EQ(bytes, "renamed");
  EXPECT_FALSE(fs::exists(k::DigestFilePath(k::PackageFolder(1, 0, "PKG") + "/g.dat")));
  // These bytes matched the digest that f.dat had before the rename; a refusal shows that the
  // digest was replaced too.
  WriteOutside(host, written);
  EXPECT_EQ(ReadThroughTitle("save:\\f.dat", &bytes), k::kFileCorrupt) << "the old bytes are no longer the file's";
  EXPECT_EQ(k::DeleteFile("save:\\f.dat"), 0u);
  EXPECT_FALSE(fs::exists(k::DigestFilePath(host)));
  // A handle that opened the file for writing and wrote nothing leaves its digest as it was, and does not
  // stop a read from telling the change; nor does another file's writing handle.
  WriteThroughTitle("save:\\f.dat", written);
  k::Handle file = 0, other = 0;
  ASSERT_EQ(k::CreateFile("save:\\f.dat", k::kFileGenericWrite, 0, k::kFileOpenExisting, 0x80, &file), 0u);
  ASSERT_EQ(k::CreateFile("save:\\g.dat", k::kFileGenericWrite, 0, k::kFileCreateAlways, 0x80, &other), 0u);
  uint32_t done = 0;
  ASSERT_EQ(k::WriteFile(other, "g", 1, &done), 0u);
  WriteOutside(host, "twelVe bytes");
  EXPECT_EQ(ReadThroughTitle("save:\\f.dat", &bytes), k::kFileCorrupt);
  k::CloseFile(file);
  k::CloseFile(other);
  // Closing the unused handle must not make a new digest, or the outside change would become
  // accepted.
  EXPECT_EQ(ReadThroughTitle("save:\\f.dat", &bytes), k::kFileCorrupt);
  // A write of one byte through the title is the file's own: its digest follows, also while it is open.
  ASSERT_EQ(k::CreateFile("save:\\f.dat", k::kFileGenericWrite, 0, k::kFileOpenExisting, 0x80, &file), 0u);
  // Overwrites the first byte only. The digest is then that of the whole file as it stands, so the
  // outside V is taken over with it.
  ASSERT_EQ(k::WriteFile(file, "T", 1, &done), 0u);
  EXPECT_EQ(ReadThroughTitle("save:\\f.dat", &bytes), 0u) << "the writer's bytes, before it closes";
  EXPECT_EQ(bytes, "TwelVe bytes");
  k::CloseFile(file);
  EXPECT_EQ(ReadThroughTitle("save:\\f.dat", &bytes), 0u);
  // A rename that fails (onto a folder that holds a file) leaves both digests as they were.
  fs::create_directories(k::PackageFolder(1, 0, "PKG") + "/d");
  WriteOutside(k::PackageFolder(1, 0, "PKG") + "/d/x", "x");
  EXPECT_NE(k::MoveFile("save:\\g.dat", "save:\\d"), 0u);
  EXPECT_FALSE(fs::exists(k::DigestFilePath(k::PackageFolder(1, 0, "PKG") + "/d")));
  EXPECT_EQ(ReadThroughTitle("save:\\g.dat", &bytes), 0u);
  EXPECT_EQ(bytes, "g");
  // A file moved out of the package takes no digest along, and leaves none behind; one outside has none.
  const std::string plain = (root_ / "plain.dat").string();
  // plain.dat lies in the user data folder but outside the package folder, where no digests are
  // kept.
  ASSERT_EQ(k::MoveFile("save:\\g.dat", plain.c_str()), 0u);
  EXPECT_FALSE(fs::exists(k::DigestFilePath(k::PackageFolder(1, 0, "PKG") + "/g.dat")));
  EXPECT_FALSE(fs::exists(k::DigestFilePath(plain)));
  WriteThroughTitle(plain.c_str(), written);
  EXPECT_FALSE(fs::exists(k::DigestFilePath(plain)));
  // A file made again by the title (read and write) opens whatever it held; made and left empty, it is
  // the title's too.
  WriteThroughTitle("save:\\f.dat", written);
  WriteOutside(host, "twelVe bytes");
  // kFileCreateAlways empties the file, so the mismatch from outside no longer counts even though
  // nothing is written.
  ASSERT_EQ(k::CreateFile("save:\\f.dat", k::kFileGenericRead | k::kFileGenericWrite, 0, k::kFileCreateAlways, 0x80,
                          &file),
            0u);
  k::CloseFile(file);
  EXPECT_EQ(ReadThroughTitle("save:\\f.dat", &bytes), 0u);
  WriteOutside(host, "x");
  EXPECT_EQ(ReadThroughTitle("save:\\f.dat", &bytes), k::kFileCorrupt);
  // Where the digest is kept is part of what stored files rely on.
  EXPECT_EQ(k::DigestFilePath("/a/b/progress0.dat"), "/a/b/.progress0.dat.digest");
}

// A rename of a new file over an old one cut short anywhere (a power cut) leaves the file there readable.
TEST_F(SystemStandIn, ARenameCutShortLeavesWhicheverFileIsThereReadable) {
  k::AddStorageDevice(1, "Hard Drive", 1 << 20);
  ASSERT_EQ(Open(kXamContentOpenAlways), kXamSuccess);
  const std::string folder = k::PackageFolder(1, 0, "PKG");
  const std::string from = folder + "/f.new", to = folder + "/f.dat";
  WriteThroughTitle("save:\\f.dat", "old file");
  WriteThroughTitle("save:\\f.new", "new file");
  // From here until FinishDigestMove both the old and the new content must match at the target,
  // whichever side of the rename a cut falls on.
  const k::DigestMove move = k::PrepareDigestMove(from, to);
  EXPECT_TRUE(k::MatchesDigest(to)) << "cut before the rename";
  // A bare rename in place of MoveFile, so that the digests can be checked between the steps.
  fs::rename(from, to);
  EXPECT_TRUE(k::MatchesDigest(to)) << "cut after it";
  k::FinishDigestMove(move, from, to, true);
  EXPECT_TRUE(k::MatchesDigest(to));
  EXPECT_FALSE(fs::exists(k::DigestFilePath(from)));
  WriteOutside(to, "old file");
  EXPECT_FALSE(k::MatchesDigest(to)) << "once done, only the new file's bytes";
}

// A write the file system refuses only when the buffered bytes reach it (a full disk, a size limit)
// is a failed write, not a whole one.
TEST_F(SystemStandIn, AWriteRefusedOnItsWayToTheDiskFails) {
  k::AddStorageDevice(1, "Hard Drive", 1 << 20);
  ASSERT_EQ(Open(kXamContentOpenAlways), kXamSuccess);
  k::Handle file = 0;
  ASSERT_EQ(k::CreateFile("save:\\f.dat", k::kFileGenericWrite, 0, k::kFileCreateAlways, 0x80, &file), 0u);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process; when it is ignored, a write past the limit returns an
  // error instead.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, to 4 for a write of 5 bytes. The hard limit stays, so the old
  // value can be set again without privileges.
  small.rlim_cur = 4;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  uint32_t done = 0;
  const uint32_t result = k::WriteFile(file, "hello", 5, &done);
  // The limit holds for the whole process, so it is lifted before the checks, which may write
  // output of their own.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_NE(result, 0u);
  EXPECT_LT(done, 5u);
  k::CloseFile(file);
}

TEST_F(SystemStandIn, ScreensWithoutAWindowTakeTheOnlyDeviceAndTheFirstButton) {
  uint32_t device = 99;
  SysOverlapped request;
  EXPECT_EQ(XamShowDeviceSelectorUI(0, 1, 0, 0, &device, &request), kXamIoPending);
  // Not waiting is enough here: with no window the request has finished by the time the call
  // returns.
  EXPECT_EQ(k::GetOverlappedResult(&request, nullptr, false), kXamCancelled) << "no device to take";
  EXPECT_EQ(device, 0u);
  k::AddStorageDevice(3, "Memory Unit", 1 << 20);
  XamShowDeviceSelectorUI(0, 1, kXamShowSelectorAlways, 0, &device, &request);
  EXPECT_EQ(device, 3u);
  // 7 was not added as a device in this test, so a scripted answer is passed on as it is.
  k::ScriptDeviceSelection(7);
  XamShowDeviceSelectorUI(0, 1, 0, 0, &device, &request);
  EXPECT_EQ(device, 7u) << "a scripted answer comes first";
  ASSERT_EQ(k::ShownDeviceSelectors().size(), 3u);
  EXPECT_EQ(k::ShownDeviceSelectors()[1].flags, kXamShowSelectorAlways);

  const char16_t* buttons[] = {u"Yes", u"No"};
  uint32_t pressed = 9;
  EXPECT_EQ(XamShowMessageBoxUI(0, u"Title", u"Text", 2, buttons, 1, 2, &pressed, &request), kXamIoPending);
  EXPECT_EQ(k::GetOverlappedResult(&request, nullptr, false), 0u);
  EXPECT_EQ(pressed, 0u);
  // -1 answers without a button: the request ends as cancelled and pressed keeps its 9.
  k::ScriptMessageBoxAnswer(-1);
  pressed = 9;
  XamShowMessageBoxUI(0, u"Title", u"Text", 2, buttons, 0, 2, &pressed, &request);
  EXPECT_EQ(k::GetOverlappedExtendedError(&request), kXamCancelled);
  EXPECT_EQ(pressed, 9u);
  EXPECT_EQ(k::ShownMessageBoxes().back().buttons[1], u"No");
  // buttons has two entries, so a count of 4 has to be refused before the array is read.
  EXPECT_EQ(XamShowMessageBoxUI(0, u"T", u"T", 4, buttons, 0, 2, &pressed, &request), kXamInvalidParameter);

  // A selector needs a user, a place for its answer and a block to finish: a refused one is not shown.
  const size_t shown = k::ShownDeviceSelectors().size();
  EXPECT_EQ(XamShowDeviceSelectorUI(kXamMaxUsers, 1, 0, 0, &device, &request), kXamInvalidParameter);
  EXPECT_EQ(XamShowDeviceSelectorUI(0, 1, 0, 0, nullptr, &request), kXamInvalidParameter);
  EXPECT_EQ(XamShowDeviceSelectorUI(0, 1, 0, 0, &device, nullptr), kXamInvalidParameter);
  EXPECT_EQ(k::ShownDeviceSelectors().size(), shown);
}

TEST_F(SystemStandIn, HeldAndPresentedRequestsFinishLaterOrNotAtAll) {
  k::HoldRequests(k::kRequestDeviceSelector);
  k::AddStorageDevice(1, "Hard Drive", 1 << 20);
  uint32_t device = 0;
  SysOverlapped request;
  XamShowDeviceSelectorUI(0, 1, 0, 0, &device, &request);
  EXPECT_EQ(k::GetOverlappedResult(&request, nullptr, false), k::kStatusIoIncomplete);
  EXPECT_EQ(k::PendingRequestCount(), 1u);
  k::CompletePendingRequests();
  EXPECT_EQ(device, 1u);
  XamShowDeviceSelectorUI(0, 1, 0, 0, &device, &request);
  device = 0;
  EXPECT_TRUE(k::CancelRequest(&request));
  k::CompletePendingRequests();
  EXPECT_EQ(device, 0u) << "a cancelled request writes nothing";
  EXPECT_EQ(k::GetOverlappedResult(&request, nullptr, false), kXamCancelled);
  // Only the kinds held wait: a package opened meanwhile finishes at once, and so does an online request
  // while packages are held.
  {
    // The call replaces the set of held kinds. Were they added up, the package opened further down
    // would wait as well.
    k::HoldRequests(k::kRequestContent);
    SysOverlapped online;
    bool finished = false;
    k::StartRequest(k::kRequestOnline, &online, [&finished](int, uint32_t*) {
      finished = true;
      return 0u;
    });
    EXPECT_TRUE(finished);
    EXPECT_EQ(k::PendingRequestCount(k::kRequestContent), 0u);
    k::HoldRequests(k::kRequestDeviceSelector);
  }
  XamContentData data = data_;
  SysOverlapped opened;
  ASSERT_EQ(XamContentCreateEx(0, "save", &data, kXamContentOpenAlways, nullptr, nullptr, 0, 0, &opened), kXamIoPending);
  EXPECT_EQ(k::GetOverlappedResult(&opened, nullptr, false), kXamSuccess);
  EXPECT_EQ(k::PendingRequestCount(), 0u);
  XamContentClose("save", nullptr);
  k::HoldRequests(0);

  // An in-window screen answers from the UI thread.
  std::thread answering;
  k::SetSystemUiPresenters(nullptr, [&](const k::ShownMessageBox& box, uint32_t focus, std::function<void(int)> answer) {
    EXPECT_EQ(box.title, u"Saved");
    EXPECT_EQ(focus, 0u);
    // The answer comes from another thread, so the wait below has to be ended by it.
    answering = std::thread([answer] { answer(0); });
  });
  const char16_t* buttons[] = {u"OK"};
  uint32_t pressed = 5;
  XamShowMessageBoxUI(0, u"Saved", u"Done", 1, buttons, 0, 2, &pressed, &request);
  EXPECT_EQ(k::GetOverlappedResult(&request, nullptr, true), 0u);
  // A joinable std::thread must be joined before it is destroyed, or the program terminates.
  answering.join();
  EXPECT_EQ(pressed, 0u);
  // The presenter refers to the local answering, so it is removed before the test returns.
  k::SetSystemUiPresenters(nullptr, nullptr);
}

TEST_F(SystemStandIn, ProfileSettingsAndAchievements) {
  const uint32_t ids[2] = {7, 8};
  uint32_t size = 0;
  // A call without a buffer fails but fills in the size needed, which the next step allocates.
  EXPECT_EQ(XamUserReadProfileSettings(0, 0, 2, ids, &size, nullptr, nullptr), kXamInsufficientBuffer);
  std::vector<uint8_t> buffer(size);
  auto* results = reinterpret_cast<XamProfileSettingResults*>(buffer.data());
  k::SetProfileSetting(0, 8, 3);
  SysOverlapped request;
  EXPECT_EQ(XamUserReadProfileSettings(0, 0, 2, ids, &size, results, &request), kXamIoPending);
  EXPECT_EQ(k::GetOverlappedResult(&request, nullptr, true), 0u);
  ASSERT_EQ(results->count, 2u);
  // Results follow the order of ids: index 0 is setting 7, which has no value, and index 1 is
  // setting 8 with the 3 set above.
  EXPECT_EQ(results->settings[0].source, 0u) << "never set";
  EXPECT_EQ(results->settings[1].source, 1u);
  EXPECT_EQ(results->settings[1].value, 3u);

  k::SetAchievements(1, {{2, true}, {4, false}});
  uint32_t bytes = 0;
  k::Handle enumerator = 0;
  ASSERT_EQ(XamUserCreateAchievementEnumerator(0, 1, 0, 32, 0, 32, &bytes, &enumerator), 0u);
  XamAchievementDetails details[4];
  uint32_t items = 0;
  EXPECT_EQ(XamEnumerate(enumerator, 0, nullptr, sizeof details, &items, nullptr), kXamInsufficientBuffer);
  EXPECT_EQ(XamEnumerate(enumerator, 0, details, sizeof details, &items, nullptr), 0u);
  ASSERT_EQ(items, 2u);
  EXPECT_EQ(details[0].flags & kXamAchievementAchieved, kXamAchievementAchieved);
  EXPECT_EQ(details[1].flags & kXamAchievementAchieved, 0u);
  EXPECT_EQ(XamEnumerate(enumerator, 0, details, sizeof details, &items, nullptr), kXamNoMoreFiles);
  EXPECT_TRUE(Sys_CloseHandle(enumerator));
  EXPECT_EQ(XamEnumerate(enumerator, 0, details, sizeof details, &items, nullptr), k::kStatusInvalidHandle);
  // One written is earned, whether the user had it before or not.
  const XamAchievementEntry written[] = {{1, 4}, {1, 6}};
  // 4 was listed as not earned and 6 not at all; with 2 from before that makes three items, each
  // earned.
  ASSERT_EQ(XamUserWriteAchievements(2, written, nullptr), kXamSuccess);
  ASSERT_EQ(XamUserCreateAchievementEnumerator(0, 1, 0, 32, 0, 32, &bytes, &enumerator), 0u);
  ASSERT_EQ(XamEnumerate(enumerator, 0, details, sizeof details, &items, nullptr), 0u);
  ASSERT_EQ(items, 3u);
  for (uint32_t i = 0; i < items; ++i)
    EXPECT_EQ(details[i].flags & kXamAchievementAchieved, kXamAchievementAchieved) << details[i].id;
  EXPECT_TRUE(Sys_CloseHandle(enumerator));
  k::SetConsoleLanguage(4);
  EXPECT_EQ(XGetLanguage(), 4u);
}

}  // namespace
