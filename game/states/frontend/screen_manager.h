#pragma once
// A stack of up to 16 top-level screens with a four-entry command queue: only the top screen is ticked and
// drawn, and screens change the stack through command words carried out at the start of the next update.

#include <cstdint>

class MemoryStream;
class Renderer;
class Screen;
struct SoundSlot;

class ScreenManager {
 public:
  static constexpr int kMaxScreens = 16;
  static constexpr int kMaxQueued = 4;
  enum QueuedKind : uint32_t { kQueuedPush = 0, kQueuedPop = 1, kQueuedPopAll = 2, kQueuedReplace = 3 };

  ScreenManager() = default;
  ScreenManager(const ScreenManager&) = delete;
  ScreenManager& operator=(const ScreenManager&) = delete;
  virtual ~ScreenManager();

  virtual void PlaceBackgroundEffect(int32_t, int32_t, int32_t, int32_t) {}
  virtual void RestartBackground() {}
  virtual void SetBackgroundEnabled(bool) {}
  virtual void OnStackChange() {}
  virtual void Update();
  virtual void Draw(Renderer* renderer, float alpha);
  // A new, unloaded element of the type; null for a type no class claims.
  virtual Screen* CreateScreen(uint32_t type, Screen* parent);
  // True when the code was handled; the issuer may be null.
  virtual bool HandleCommand(const uint32_t* words, int32_t count, Screen* issuer);
  virtual void OnScreenLoaded(Screen*) {}
  virtual void RegisterScreenTree(Screen* element);
  virtual void ReapplyScreens();

  bool IsEmpty() const { return screen_count_ == 0; }
  Screen* GetTopScreen() const { return screens_[screen_count_ - 1]; }
  Screen* FindInTopScreen(const char* name) const;
  Screen* GetFocusedElement() const;
  uint32_t GetFrameCount() const { return frame_count_; }
  int32_t screen_count() const { return screen_count_; }
  Screen* screen(int i) const { return screens_[i]; }
  int32_t queued_count() const { return queued_count_; }
  uint32_t queued_kind(int i) const { return queued_kinds_[i]; }
  uint32_t queued_first(int i) const { return queued_first_[i]; }
  uint32_t queued_second(int i) const { return queued_second_[i]; }

  // False (nothing queued) when four commands already wait.
  bool QueuePush(uint32_t file_id, uint32_t argument);
  bool QueuePop();
  bool QueuePopAll();
  bool QueueReplace(uint32_t file_id, uint32_t argument);

  // Loads archive file `file_id` and pushes it at once. False, with the stack unchanged, when the stack is
  // full or the file is malformed (a data fault naming it).
  bool PushScreen(uint32_t file_id, uint32_t argument);
  // The same from an open screen file.
  bool PushScreenFromStream(MemoryStream& stream, uint32_t argument);
  void Pop();
  void PopAll();
  // Creates, loads and announces one element of the stream; null (a data fault naming the file) for a type
  // no class claims or a tree too deep.
  Screen* CreateScreenFromStream(MemoryStream& stream, Screen* parent, uint32_t argument);
  void RefreshTexts();
  // The top page's rate; the stack must not be empty.
  float GetTopPageRate() const;

 // Seams for classes built elsewhere: the title state's loading bar, drawn after the full clear of a
  // screen holding the loading element, and the menu page's rate (types 1 and 2).
  void set_loading_bar(void (*draw)(Renderer*)) { loading_bar_ = draw; }
  void set_page_rate(float (*rate)(const Screen* page)) { page_rate_ = rate; }

 private:
  bool Queue(uint32_t kind, uint32_t first, uint32_t second);

  int32_t screen_count_ = 0;
  Screen* screens_[kMaxScreens] = {};
  int32_t queued_count_ = 0;
  uint32_t queued_kinds_[kMaxQueued] = {};
  uint32_t queued_first_[kMaxQueued] = {};
  uint32_t queued_second_[kMaxQueued] = {};
  uint32_t frame_count_ = 0;
  void (*loading_bar_)(Renderer*) = nullptr;
  float (*page_rate_)(const Screen*) = nullptr;

  void DrawLoadingFrame(Renderer* renderer);
};

// Front-end sounds through the engine's sound manager; null without one.
SoundSlot* PlayFrontEndSound(int32_t sound);
