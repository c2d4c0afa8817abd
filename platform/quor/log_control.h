#pragma once
// Test control of the log: capture the lines that are written.

#include <string>
#include <vector>

namespace quor::log::control {

struct Line {
  std::string category;
  int level;
  std::string text;
};

// Starts keeping every written line (standard error still gets them); clears what was kept.
void BeginCapture();
void EndCapture();
std::vector<Line> CapturedLines();
// True when a captured line's text contains `needle`.
bool Captured(const std::string& needle);

}  // namespace quor::log::control
