// What the game's own front-end elements reach beyond the screen files, for game_elements_fuzz: a game
// without its front-end state, engine, title loader or storage, and an online service where no one is
// signed in. The elements ask for the first and find none; what they would ask of them is never reached
// (each such stand-in stops the run if it is).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/framework/engine.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/services/background_loader.h"
#include "game/services/live_services.h"
#include "game/services/progress_data.h"
#include "game/services/storage_manager.h"
#include "game/services/storage_support.h"
#include "game/states/front_end_state.h"
#include "game/states/level_state_base.h"
#include "game/states/top_state_manager.h"
#include "game/world/level_info.h"
#include "game/world/world_results.h"
#include "platform/sdk/online/online_user.h"
#include "platform/sdk/sys/sys.h"

// Stands in for the surrounding game in three ways: state getters return null, the online calls
// that may be made get fixed empty answers, and calls that need an object, thread or row nobody
// supplied abort. The null getters come first in that chain, because an element that respects them
// has no FrontEndState on which to call a member. Reaching an aborting function therefore ends the
// run as a crash the fuzzer reports. The online answers have to agree with one another, since the
// row readers rely on the zero row counts.
TopStateManager* GetTopStateManager() { return nullptr; }
TitleState* GetTitleState() { return nullptr; }
FrontEndState* GetFrontEndState() { return nullptr; }
GameplayState* GetGameplayState() { return nullptr; }
// Paired with GameOperatorDelete below: malloc here and free there, so a block from one must not
// go to another allocator.
void* GameOperatorNew(size_t size) { return std::malloc(size); }
void GameOperatorDelete(void* block) { std::free(block); }

// These return values or pointers that no default could stand for, so aborting is preferred to an
// invented answer that would send the elements down a path with no state behind it.
bool Engine::IsInFrontEnd() const { std::abort(); }
bool Engine::IsInGameplay() const { std::abort(); }
ProgressData* StorageManager::GetProgress(int) { std::abort(); }
int StorageManager::GetProgressLoadCount(int) { std::abort(); }
void StorageManager::LoadProgress(int) { std::abort(); }
void PublishProgressRow(ProgressData&, int) { std::abort(); }
void BackgroundLoader::RequestStop() { std::abort(); }
bool BackgroundLoader::IsIdle() const { std::abort(); }
bool BackgroundLoader::IsActive() const { std::abort(); }
void BackgroundLoader::GetProgress(int32_t*, int32_t*) const { std::abort(); }
void BackgroundLoader::Finish(bool) { std::abort(); }
LevelInfo* FrontEndState::GetFocusedLevel() const { std::abort(); }
void FrontEndState::GetLevelQueue(int32_t*, int32_t*) const { std::abort(); }
void FrontEndState::ClearLevelQueue() { std::abort(); }
LevelInfo* FrontEndState::GetLevelForRow(int32_t) const { std::abort(); }
bool FrontEndState::IsLevelWithinTimeLimit(int32_t) const { std::abort(); }
LevelInfo* FrontEndState::GetAlternateLevel(int32_t) const { std::abort(); }
int32_t FrontEndState::GetNormalLevelId(int32_t) const { std::abort(); }
bool FrontEndState::IsAlternateLevelId(int32_t) const { std::abort(); }
void LevelStateBase::SetWorldSnapshot(const void*, int32_t, int32_t) { std::abort(); }
uint32_t LeaderboardViewForSelector(const int32_t&) { std::abort(); }
void FillRankedStats(const ProgressData&, uint32_t*, uint32_t*) { std::abort(); }
uint32_t SessionStatsThreadState() { std::abort(); }
const char* GetActiveUserName() { std::abort(); }

// No thread is ever created, so there is no handle to wait on or close; the whole run stays on the
// fuzzer's own thread.
SysHandle Sys_CreateThread(uint32_t, SysThreadStart, void*, uint32_t*) { std::abort(); }
void Sys_Sleep(uint32_t) { std::abort(); }
uint32_t Sys_WaitForSingleObject(SysHandle, uint32_t) { std::abort(); }
bool Sys_CloseHandle(SysHandle) { std::abort(); }
uint32_t Sys_GetTickCount() { std::abort(); }
uint64_t Sys_UserGetXuid(uint32_t) { std::abort(); }
uint32_t Sys_ShowGamerCardUI(uint32_t, uint64_t) { std::abort(); }

// The online service with no one signed in: no request is running or starts, and every read finds nothing.
namespace LiveServices {

std::atomic<int32_t> gActiveUser{-1};
std::atomic<uint32_t> gOnlineBits{0};
std::atomic<uint32_t> gRequestBusy{0};
std::atomic<uint32_t> gLastStatus{kStatusNotConnected};

int PollRequest(AsyncBlock*) { return 0; }
// Session calls abort because they act on a signed-in player's session, and gActiveUser starts at
// -1.
void CreateSession() { std::abort(); }
void JoinSessionLocal() { std::abort(); }
void StartSession() { std::abort(); }
void WriteSessionStats(const uint32_t*, const uint32_t*, uint32_t, uint32_t) { std::abort(); }
void WriteSessionStatsAllViews(const uint32_t*, const uint32_t*, uint32_t) { std::abort(); }
void EndSession() { std::abort(); }
void LeaveSessionLocal() { std::abort(); }
void DeleteSession() { std::abort(); }
int WroteStatsRecently() { return 0; }
// Fails at once and leaves gRequestBusy alone, so no request is left pending for PollRequest to
// complete.
uint32_t ReadLeaderboardPage(uint32_t, uint64_t, uint32_t) { return kStatusNotConnected; }
uint32_t GetPageTotalRows() { return 0; }
// Zero rows leaves no valid row index. A loop bounded by this count never enters its body, which
// is why the row readers below can abort.
uint32_t GetPageRowCount() { return 0; }
uint64_t GetPageRowUserId(uint32_t) { std::abort(); }
uint32_t GetPageRowRank(uint32_t) { std::abort(); }
int64_t GetPageRowRating(uint32_t) { std::abort(); }
const char* GetPageRowGamerName(uint32_t) { std::abort(); }
uint32_t GetPageRowFirstColumn(uint32_t) { std::abort(); }
uint32_t ShowGamerCard(uint32_t, uint32_t) { std::abort(); }
uint32_t EnumerateUserList() { return kStatusNotConnected; }
uint32_t ReadUserStats(uint32_t, uint32_t) { return kStatusNotConnected; }
void FilterPageByUserList() {}
// Fills nothing in; the rating, rank and first column getters below give 0 whether or not this was
// called first.
void ReadOwnStats(const uint64_t*) {}
int64_t GetOwnRating(uint32_t) { return 0; }
uint32_t GetOwnRank(uint32_t) { return 0; }
uint32_t GetOwnFirstColumn(uint32_t) { return 0; }
void ReadStatsDetail(uint32_t, uint64_t) {}
// Returns real text and not null, so a caller may format or measure the name without a check of
// its own.
const char* GetDetailGamerName() { return guest_data::kMissingGamerName; }
int64_t GetDetailRating() { return 0; }
uint64_t GetDetailColumn(uint32_t, uint32_t) { return 0; }
uint32_t GetDetailExtraColumn() { return 0; }
// Transfers concern the data of a leaderboard row, and no page here has a row, so neither
// starting, polling nor cancelling one is expected.
int32_t GetTransferProgress() { std::abort(); }
void StartRowDataDownload(void*, const uint32_t*, uint32_t, uint64_t) { std::abort(); }
uint32_t QueryRowDataSize(uint32_t, uint64_t) { std::abort(); }
void CancelTransfer() { std::abort(); }

}  // namespace LiveServices
