#pragma once
// The running title's end: requested by the title itself (title launch), by the window's close
// button or by an interrupt; `quor::app::App::Run` returns once the title has ended.

namespace quor::app {

// Asks the running title to end with `exit_code`. The first request's code is kept.
void RequestTitleExit(int exit_code);
bool TitleExitRequested();
int TitleExitCode();
// Called when the title's own thread has finished (the guest entry returned or unwound).
void MarkTitleEnded();
bool TitleEnded();
// Blocks until the title has ended.
void WaitForTitleEnd();
// Test control: forget a previous title's end.
void ResetTitleState();

}  // namespace quor::app
