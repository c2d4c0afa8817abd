#pragma once
// The base of every front-end element: a node of a screen tree loaded from its record in a screen file,
// with its text, up to three images, highlight and three command lists that it hands to its manager.

#include <cstdint>

class MemoryStream;
class Renderer;
class ScreenManager;
class Sprite;

// The parent's box in screen pixels and the opacity that multiplies every alpha drawn below it.
struct ScreenFrame {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  float opacity = 1.0f;
  // The box the frame's lists keep their items in (the screen, narrowed by a scrolling panel): an item
  // not wholly inside it is not drawn. Children's frames inherit it.
  int32_t clip_left = INT32_MIN, clip_top = INT32_MIN, clip_right = INT32_MAX, clip_bottom = INT32_MAX;

  bool ClipHolds(int64_t left, int64_t top, int64_t w, int64_t h) const {
    return left >= clip_left && top >= clip_top && left + w <= clip_right && top + h <= clip_bottom;
  }
  // The clip narrowed to a box.
  void ClipTo(int64_t left, int64_t top, int64_t w, int64_t h);
};

class Screen {
 public:
  static constexpr int kMaxChildren = 32;
  static constexpr int kMaxCommandWords = 8;
  static constexpr int kCommandListCount = 3;
  static constexpr int kColourCount = 8;
  static constexpr int kImageCount = 3;
  // Deeper trees than this are refused: the recursion of a malformed file must stay bounded.
  static constexpr int kMaxDepth = 16;

  Screen(int32_t type_code, ScreenManager* manager, Screen* parent);
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  virtual ~Screen();

  // A plain element (never the template's class) copying the template's layout, style and commands, and
  // its subtree; no name, text or images (the caller updates them).
  static Screen* ConstructCopy(const Screen& source, Screen* parent);
  // The same copy into an element of a class of its own, made empty with the same parent.
  static void CopyInto(Screen* copy, const Screen& source);

  virtual void RefreshTexts();
  virtual void Read(MemoryStream& stream);
  virtual void ReadChildren(MemoryStream& stream);
  virtual void UpdateText();
  virtual void CreateImages();
  virtual void FitToContent();
  virtual void ApplyAnchor();
  virtual Screen* GetFocusedElement();
  virtual void Update();
  virtual void Animate() {}
  virtual void DrawSelf(const ScreenFrame& parent, Renderer* renderer);
  virtual void DrawChildren(const ScreenFrame& parent, Renderer* renderer);
  virtual void DrawText(const char* text, const ScreenFrame& parent, Renderer* renderer);
  virtual void Activate() {}
  virtual void Deactivate() {}
  virtual void Press();
  virtual void ShowChild(Screen* element);
  virtual void HideChild(Screen* element);

  // Read, ReadChildren, UpdateText, CreateImages (unless deferred), FitToContent, ApplyAnchor.
  void Load(MemoryStream& stream);
  void Tick();
  void Draw(const ScreenFrame& parent, Renderer* renderer);
  void ComputeFrame(ScreenFrame* out, const ScreenFrame& parent) const;
  void DrawImage(Sprite* sprite, const ScreenFrame& parent, Renderer* renderer);
  void StepHighlightScale();
  void RunCompletionCommands();

  Screen* GetParent() const { return parent_; }
  Screen* GetRoot();
  // False (nothing stored) once the 32 places are taken.
  bool AddChild(Screen* element);
  Screen* PopChild();
  Screen* FindByName(const char* name);
  Screen* FindByType(int32_t type_code);
  Screen* FindNearestInRow(int32_t x, int32_t y, int32_t* edge, int32_t type_code);
  void SetVisible(bool visible) { visible_ = visible; }
  void CopyStyle(const Screen& source);

  int32_t MeasureTextWidth(const char* text) const;
  int32_t MeasureTextHeight(const char* text) const;

  // The colour pair DrawText uses at this frame count, alphas already scaled by the opacity.
  void ChooseTextColours(uint32_t frame_count, float opacity, uint32_t out[2]) const;
  // The box an image is drawn in at the current scale: {left, top, width, height}.
  void ComputeImageRect(const ScreenFrame& parent, int32_t out[4]) const;
  // Per channel b x (W - t) + a x t, truncated.
  static uint32_t LerpColour(uint32_t a, uint32_t b, float t);
  static uint32_t ScaleAlpha(uint32_t colour, float opacity);

  // Menu input of this step, through the engine's input events.
  static bool IsUpPressed();
  static bool IsDownPressed();
  static bool IsLeftPressed();
  static bool IsRightPressed();
  static bool IsAcceptPressed();
  static bool IsBackPressed();
  static bool IsXPressed();
  static bool IsYPressed();
  static bool IsUpHeld();
  static bool IsDownHeld();
  static bool IsLeftHeld();
  static bool IsRightHeld();
  static void ClearInput();

  // True when this element's record or any of its subtree's was refused as malformed.
  bool load_failed() const { return load_failed_; }

  ScreenManager* manager() const { return manager_; }
  int32_t type_code() const { return type_code_; }
  uint32_t argument() const { return argument_; }
  void set_argument(uint32_t argument) { argument_ = argument; }
  const char* name() const { return name_; }
  int32_t text_id() const { return text_id_; }
  const uint32_t* colours() const { return colours_; }
  bool pulse() const { return pulse_; }
  const uint32_t* spare_words() const { return spare_words_; }
  int32_t text_scale() const { return text_scale_; }
  uint32_t anchor_flags() const { return anchor_flags_; }
  uint32_t text_alignment() const { return text_alignment_; }
  const int32_t* image_ids() const { return image_ids_; }
  bool defer_images() const { return defer_images_; }
  int32_t x() const { return x_; }
  // For containers that lay their items out.
  void set_position(int32_t x, int32_t y) {
    x_ = x;
    y_ = y;
  }
  int32_t y() const { return y_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t highlight_scale() const { return highlight_scale_; }
  int32_t current_scale() const { return current_scale_; }
  int32_t command_count(int list) const { return command_counts_[list]; }
  const uint32_t* command_words(int list) const { return command_words_[list]; }
  int32_t child_count() const { return child_count_; }
  Screen* child(int i) const { return children_[i]; }
  bool has_child_array() const { return children_ != nullptr; }
  bool visible() const { return visible_; }
  bool highlighted() const { return highlighted_; }
  void set_highlighted(bool on) { highlighted_ = on; }
  bool disabled() const { return disabled_; }
  void set_disabled(bool on) { disabled_ = on; }
  const char* text() const { return text_; }
  void set_text_id(int32_t id) { text_id_ = id; }
  // Takes the text (a new[] buffer, or null) and frees the one it replaces.
  void SetText(char* text);
  Sprite* image(int slot) const { return images_[slot]; }

 protected:
  // Reports a malformed record of the element's file and marks the load as failed.
  void FailLoad(const MemoryStream& stream, const char* fault);
  int Depth() const;

  ScreenManager* manager_;
  Screen* parent_;
  int32_t type_code_;
  uint32_t argument_ = 0;
  char* name_ = nullptr;
  int32_t text_id_ = -1;
  uint32_t colours_[kColourCount] = {0xFFEEEEEE, 0xFFFFFFFF, 0xFFFFFF88, 0xFFFFFFFF,
                                     0xFFFFFF88, 0xFFFFFFFF, 0xFF808080, 0xFFFFFFFF};
  bool pulse_ = false;
  uint32_t spare_words_[2] = {0, 0};
  int32_t text_scale_ = 0x10000;
  uint32_t anchor_flags_ = 0;
  uint32_t text_alignment_ = 0;
  int32_t image_ids_[kImageCount] = {-1, -1, -1};
  bool defer_images_ = false;
  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t width_ = -1;
  int32_t height_ = -1;
  int32_t highlight_scale_ = 0x10000;
  int32_t command_counts_[kCommandListCount] = {0, 0, 0};
  uint32_t command_words_[kCommandListCount][kMaxCommandWords] = {};
  int32_t child_count_ = 0;
  Screen** children_ = nullptr;
  bool visible_ = true;
  bool highlighted_ = false;
  bool disabled_ = false;
  char* text_ = nullptr;
  Sprite* images_[kImageCount] = {nullptr, nullptr, nullptr};
  int32_t current_scale_ = 0x10000;
  bool load_failed_ = false;
};
