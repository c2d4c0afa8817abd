#pragma once
// The running title's end: requested by the title itself (title launch), by the window's close
// button or by an interrupt; `quor::app::App::Run` returns once the title has ended.

namespace quor::app {

// Asks the running title to end with `exit_code`. The first request's code is kept.
void RequestTitleExit(int exit_code);
bool TitleExitRequested();
// The title's exit code: the first request's, or 1 when a fault ended the title and that code was 0.
int TitleExitCode();
// A fault ends the title (a malformed game file, a failed start-up). The title still ends through
// its own path (the title launch), which asks for code 0; the fault makes that 1.
void MarkTitleFault();
// Called when the title's own thread has finished (the guest entry returned or unwound).
void MarkTitleEnded();
bool TitleEnded();
// Blocks until the title has ended.
void WaitForTitleEnd();
// Test control: forget a previous title's end.
void ResetTitleState();

}  // namespace quor::app
