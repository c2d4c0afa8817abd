#pragma once
// The end of a level: the results filed into the progress record, and the two threads that take them to
// the online services: the session statistics thread (one in the whole program, over a private copy of
// the progress record) and each world's achievement thread. Neither is waited for by the main thread,
// except that a world waits for its achievement thread before it is freed.

#include <cstdint>

class ProgressData;
class World;

// A lost level of progress mode 2: the score (without completion) merged into the progress record, then
// the session thread. Nothing without a progress record.
void SubmitLevelResults(World* world);
// A completed level: score, merge, checkpoint, next level, the last level's achievements and options
// flag, the achievement thread; the world's levelFinished is set in every case.
void SubmitCompletedLevelResults(World* world);

// The statistics view of a progress record's saved slot: 0 gives 2, 1 gives 4, 2 gives 5, anything else 0.
uint32_t LeaderboardViewForSelector(const int32_t& slot);
// A record's statistics for a write: entry 0 of each the column's total over the used rows (column 0 the
// times, column 1 the scores), entries 1 to 14 the first 14 scored levels in level order (0 beyond the
// scored levels there are).
inline constexpr int kRankedStatsEntries = 15;
void FillRankedStats(const ProgressData& p, uint32_t* times, uint32_t* scores);

// Starts the session thread on a copy of the record unless one runs.
void StartSessionStatsThread(ProgressData* progress);
// The thread routines (argument: the progress copy, the world).
uint32_t SessionStatsThread(void* progress_copy);
uint32_t AchievementWriteThread(void* world);

// 0 while no session thread runs; 2 while one runs (a thread that stopped at a failed step ends too).
uint32_t SessionStatsThreadState();
// Waits for a session thread still running, closes its handle and forgets every state and the copy: the
// start of a new run (tests).
void ResetSessionStatsThread();
