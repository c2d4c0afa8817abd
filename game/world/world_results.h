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

// Starts the session thread on a copy of the record unless one runs (or one stopped at a failed step).
void StartSessionStatsThread(ProgressData* progress);
// The thread routines (argument: the progress copy, the world).
uint32_t SessionStatsThread(void* progress_copy);
uint32_t AchievementWriteThread(void* world);

// 0 while no session thread runs; 2 while one runs, and for good once one stopped at a failed step.
uint32_t SessionStatsThreadState();
// Waits for a session thread still running, closes its handle and forgets every state and the copy: the
// start of a new run (tests).
void ResetSessionStatsThread();
