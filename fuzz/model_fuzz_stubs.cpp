// The models of the world fuzz targets: their world makes none (CreateRenderObject and CreateModelObject
// give none), so no drawable is ever made and these are never reached; they are here for the type tests
// the objects and characters make of the models they would hold.
#include <cstdint>
#include <cstdlib>

#include "game/render/model/animated_model.h"
#include "game/render/model/drawable.h"
#include "game/render/model/static_model.h"

// Abort ends the process on the spot without unwinding, so when this constructor is entered no
// object comes into being and no destructor follows. A world that starts making models shows up as
// a crash here, at construction, before a half-working drawable can spread.
Drawable::Drawable() { std::abort(); }
// The destructors are defaulted where the other stubs abort: they hold no behaviour to replace,
// and defining them here still gives the linker the symbol it needs.
Drawable::~Drawable() = default;
// A class's virtual table refers to its virtual functions, and type tests need the type
// information that goes with that table. A new virtual function without an inline body therefore
// needs a stub here too, even if no target calls it.
void Drawable::Draw(Renderer*) { std::abort(); }
// Because abort never returns, the stubs with a result need no return statement.
bool Drawable::CanBatch() { std::abort(); }
void Drawable::OpenSlot4() { std::abort(); }
bool Drawable::IsInListB() { std::abort(); }
bool Drawable::IsInListA() { std::abort(); }
bool Drawable::SetModel(int32_t, Renderer*) { std::abort(); }
void Drawable::GetCentre(GfxVector3*) { std::abort(); }
void Drawable::GetSortPosition(GfxVector3*) { std::abort(); }
void Drawable::UpdateSortPosition(const GfxMatrix*) { std::abort(); }
void Drawable::ReceiveRegionList(int32_t, Light* const*, int32_t) { std::abort(); }
void Drawable::Advance(float) { std::abort(); }
void Drawable::OpenSlot13() { std::abort(); }
void Drawable::UpdateMatrix() { std::abort(); }
void Drawable::OnMatrixUpdated() { std::abort(); }
void Drawable::SetLocation(GfxVector3) { std::abort(); }
GfxVector3 Drawable::GetLocation() { std::abort(); }
bool Drawable::AddParamPair(int32_t, float) { std::abort(); }

StaticModel::~StaticModel() = default;
void StaticModel::Draw(Renderer*) { std::abort(); }
bool StaticModel::IsInListB() { std::abort(); }
bool StaticModel::IsInListA() { std::abort(); }
bool StaticModel::SetModel(int32_t, Renderer*) { std::abort(); }
void StaticModel::GetCentre(GfxVector3*) { std::abort(); }
void StaticModel::ReceiveRegionList(int32_t, Light* const*, int32_t) { std::abort(); }
bool StaticModel::ClearModel() { std::abort(); }
void StaticModel::UpdateFrames() { std::abort(); }

// This aborts by itself as well, so the stop does not depend on which constructor runs first.
AnimatedModel::AnimatedModel() { std::abort(); }
AnimatedModel::~AnimatedModel() = default;
void AnimatedModel::Draw(Renderer*) { std::abort(); }
bool AnimatedModel::IsInListB() { std::abort(); }
bool AnimatedModel::IsInListA() { std::abort(); }
bool AnimatedModel::SetModel(int32_t, Renderer*) { std::abort(); }
void AnimatedModel::GetCentre(GfxVector3*) { std::abort(); }
void AnimatedModel::ReceiveRegionList(int32_t, Light* const*, int32_t) { std::abort(); }
void AnimatedModel::Advance(float) { std::abort(); }
bool AnimatedModel::ClearModel() { std::abort(); }
void AnimatedModel::UpdateFrameMatrices() { std::abort(); }
void AnimatedModel::UnbindLastFrame() { std::abort(); }
void AnimatedModel::UpdateFrameBindings() { std::abort(); }
bool AnimatedModel::BindFrame(Drawable*, const char*) { std::abort(); }
int32_t AnimatedModel::FindAnimation(const char*) { std::abort(); }
// A null result could pass for an ordinary failed search and let the run carry on down a false
// path; aborting cannot be mistaken for an answer.
Frame* AnimatedModel::FindFrame(const char*) const { std::abort(); }
float AnimatedModel::GetAnimationLength(int32_t) { std::abort(); }
float AnimatedModel::GetAnimationTime() { std::abort(); }
bool AnimatedModel::IsAnimationFinished(float) { std::abort(); }
void AnimatedModel::PlayAnimation(int32_t, float, bool) { std::abort(); }
void AnimatedModel::ResetMotion(float) { std::abort(); }
bool AnimatedModel::SetFrameFlags(const char*, uint8_t) { std::abort(); }
void AnimatedModel::UpdateFrameBounds(const GfxMatrix*, const Frame*) { std::abort(); }
