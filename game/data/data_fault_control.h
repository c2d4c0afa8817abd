#pragma once
// Test control of the data-file fault path.

#include <string>

namespace data_fault_control {

// Replaces Engine::Quit at the end of a data fault; null restores it. A handler that returns lets the
// caller go on with its safe empty result; one that throws unwinds as the real quit does.
void SetQuitHandler(void (*handler)());
// Faults reported since the last reset, and the first and the last one's log text ("<file>: <fault>").
// The first is the one that names the damaged file: later ones are its consequences.
int FaultCount();
std::string FirstFault();
std::string LastFault();
void ResetFaults();

}  // namespace data_fault_control
