#pragma once
// What the save records need of the rest of the game: the renderer's display value (its first gamma
// parameter), and the two services that belong to other parts (text tokens of the front end, the
// publishing of a progress row to the online services), reached through seams that tests fill.

#include <functional>
#include <string>

class ProgressData;

float GetRendererDisplayValue();
// On the engine's main thread the value goes into the renderer at once; from a worker it waits for
// ApplyPendingDisplayValue on the main thread (the renderer reads it while it draws).
void SetRendererDisplayValue(float value);
void ApplyPendingDisplayValue();

// The front end's text-token expansion of a message text; until it is installed texts stay as they are.
using TextTokenExpander = std::function<std::string(const char* text)>;
void SetTextTokenExpander(TextTokenExpander expander);
std::string ExpandStorageText(const char* text);

// Sends a progress row (and its partner) to the online services; until installed nothing is sent.
using RowPublisher = std::function<void(ProgressData& record, int row)>;
void SetRowPublisher(RowPublisher publisher);
void PublishProgressRow(ProgressData& record, int row);
