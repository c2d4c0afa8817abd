#pragma once
// The panel of a loading page (screen type 23): one tip at a time among its children that suit the
// level being loaded, rotated after the record's time; the preload's percentage as its text; it stops
// the title's preload run and, once the level is ready, tells the state that the player pressed A. For
// the level of row 0 the tips come in order and a second A is asked for.

#include <cstdint>

#include "game/states/frontend/screen.h"
#include "game/states/loading_page.h"

class BackgroundLoader;

// The front end and the gameplay state's transition screen find the element by name and ask it through
// their interfaces: OnLoadComplete is SetReady, IsStartConfirmed is IsConfirmed, IsLoadReady the ready flag.
class LoadingTips : public Screen, public LoadingTipsControl, public LoadingProgressElement {
 public:
  LoadingTips(int32_t type_code, Screen* parent);

  // The base record and the tip time (u32, ms); takes the front end's level queue as its first command
  // list and runs it, and finds the row of the level being loaded.
  void Read(MemoryStream& stream) override;
  void ReadChildren(MemoryStream& stream) override;
  // Runs the first command list, without a sound.
  void Press() override;
  // The text of the text id with the preload's percentage.
  void UpdateText() override;
  void Animate() override;
  void DrawSelf(const ScreenFrame& parent, Renderer* renderer) override;

  void PickTip();
  void SetReady() override;
  bool IsConfirmed() override;
  bool IsPreloadStopped() override;
  bool IsLoadReady() const override { return ready; }
  void OnLoadComplete() override { SetReady(); }
  bool IsStartConfirmed() override { return IsConfirmed(); }

  // Whether a tip of that name suits the row: the common name, or a comma-separated list of rows.
  static bool TipSuitsRow(const char* name, int32_t row);
  // The text with its one integer conversion ("%d", "%i" or "%u") given the value and "%%" as "%"; any
  // other conversion is copied as it stands (the text is game data, not a format to trust).
  static void FormatPercent(char* out, int capacity, const char* text, int32_t value);

  // Fields in order, after the element.
  BackgroundLoader* loader;
  // The clock's 32-bit reading when the tip was chosen; its age is the difference of readings, which the
  // clock's passing 2^31 ms or its wrap does not disturb.
  uint32_t tipClock;
  int32_t progressAtOpen = 0;
  int32_t stopState = 0;
  int32_t tipTime = 0;
  int32_t shownTip = -1;
  bool ready = false;
  int32_t tipsPicked = 1;
  int32_t levelRow = -1;
};
