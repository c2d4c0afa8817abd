// A sound manager whose engine, banks or cue-name list cannot be had runs silent: a log line says why,
// nothing half made is left, plays give null and the game's frames go on.
#include <gtest/gtest.h>

#include <functional>

#include "game/data/data_fault_control.h"
#include "game/framework/guest_data.h"
#include "game/services/sound_manager.h"
#include "platform/quor/log_control.h"
#include "tests/game/services/sound_test_fixture.h"

namespace {

namespace control = sdk::audio::control;
using Files = std::vector<std::pair<std::string, archive_builder::Bytes>>;

class SoundManagerStartTest : public sound_test::SoundEngineTest {};

// The sample files with one replaced (or, with empty bytes and `drop`, left out).
Files With(const char* name, archive_builder::Bytes bytes, bool drop = false) {
  Files files = sound_files::SoundFiles(sound_test::TestSoundSet());
  // At most one entry is touched: the loop ends at the first match, which also keeps it from
  // stepping an iterator that erase has made invalid. A name that matches nothing, such as the
  // empty one, gives the sample files unchanged.
  for (auto it = files.begin(); it != files.end(); ++it) {
    if (it->first != name) continue;
    if (drop) files.erase(it);
    else it->second = std::move(bytes);
    break;
  }
  return files;
}

TEST_F(SoundManagerStartTest, AFailedStartLeavesTheManagerSilentWithALogLine) {
  const archive_builder::Bytes garbage = {'n', 'o', 't', ' ', 'a', ' ', 'b', 'a', 'n', 'k', 0, 0};
  struct Case {
    const char* what;
    Files files;
    control::Call failing;
    const char* line;
  } cases[] = {
      {"engine refused", With("", {}), control::Call::kCreate, "the audio engine could not be created"},
      {"settings unknown", With(guest_data::kAudioSettingsFileName, garbage), control::Call::kPlay,
       "did not start on the settings file \"audio.set\""},
      {"wave bank unknown", With(guest_data::kWaveBankFileName, garbage), control::Call::kPlay,
       "the wave bank \"waves.bnk\" was refused"},
      {"sound bank unknown", With(guest_data::kSoundBankFileName, garbage), control::Call::kPlay,
       "the sound bank \"sounds.bnk\" was refused"},
      {"wave bank missing", With(guest_data::kWaveBankFileName, {}, true), control::Call::kPlay,
       "the wave bank \"waves.bnk\" is not in the game files"},
      {"cue list missing", With(guest_data::kCueNameListFileName, {}, true), control::Call::kPlay,
       "the cue-name list \"cues.lst\" is not in the game files"},
  };
  for (const Case& c : cases) {
    control::Reset();
    // kPlay is never reached at start: it stands for no scripted failure.
    if (c.failing != control::Call::kPlay) control::FailNext(c.failing);
    quor::log::control::BeginCapture();
    // The engine is made on the audio thread, and this call waits for that work, so the capture
    // has the lines of the whole failed start before it ends.
    StartWithFiles(c.files);
    quor::log::control::EndCapture();
    EXPECT_TRUE(quor::log::control::Captured(c.line)) << c.what;
    EXPECT_EQ(manager_->engine(), nullptr) << c.what;
    EXPECT_EQ(manager_->sound_count(), 0) << c.what;
    EXPECT_EQ(control::LiveEngineCount(), 0) << c.what << ": nothing half made is kept";
    EXPECT_EQ(control::LiveBankCount(), 0) << c.what;
    EXPECT_EQ(manager_->PlaySound(0), nullptr) << c.what;
    // From here to the stop the test only has to get through: each call must cope with a manager
    // that has no engine.
    manager_->StopAll();
    Update();
    GetEngine()->Frame();
    // Every case needs an application of its own, so this one goes before the next round writes
    // other files. TearDown stops again after the last round and then finds nothing to release.
    Stop();
  }
}

TEST_F(SoundManagerStartTest, AMalformedCueNameListIsADataFaultNamingTheFile) {
  archive_builder::Bytes list = sound_files::CueNameListBytes({"click", "wide"});
  // Four bytes come first, then the length byte of "click" and its five letters, which puts the
  // length byte of "wide" at index 10. As a signed byte 0xFD is 253 - 256 = -3.
  list[4 + 1 + 5] = 0xFD;  // the second name's length: -3
  StartWithFiles(With(guest_data::kCueNameListFileName, list));
  ExpectFault(guest_data::kCueNameListFileName, "cue name 1 has the negative length -3");
  // The good name before the bad one is not kept either: the list counts as a whole or not at all.
  EXPECT_EQ(manager_->sound_count(), 0);
  EXPECT_EQ(manager_->PlaySound(0), nullptr);
  EXPECT_EQ(control::LiveEngineCount(), 0);
}

TEST_F(SoundManagerStartTest, TheSampleSoundsAllResolveToCues) {
  Start(sound_files::SampleSoundSet());
  // Asserted, since the numbers tried below go up to 99, the last of a hundred.
  ASSERT_EQ(manager_->sound_count(), 100);
  for (int32_t n : {0, 17, 64, 99}) {
    SoundSlot* slot = manager_->PlaySound(n);
    ASSERT_NE(slot, nullptr) << n;
    // PlaySound hands out the slot at once, but the cue is put into it by the audio thread, so it
    // can be looked at only after the queue has run.
    Drain();
    EXPECT_NE(slot->cue, nullptr) << manager_->GetSoundName(n);
  }
}

}  // namespace
