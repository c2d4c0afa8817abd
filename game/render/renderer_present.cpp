#include "game/render/renderer.h"
#include "game/render/renderer_gamma.h"

void Renderer::Present() {
  GfxDevice* d = mainDevice;
  Gfx_FlushBeforeSwap(d);
  Gfx_Resolve(d, 0x100, nullptr, presentTexture, nullptr, 0, 0, clearColour, clearDepth, 0, nullptr);
  // The swap runs with the even register split, the next frame's drawing with 32 vertex and 96 pixel
  // shader registers.
  Gfx_SetShaderGprAllocation(d, 0, 0, 0);
  Gfx_Swap(d, presentTexture, 0);
  Gfx_SetShaderGprAllocation(d, 0, 32, 96);
  SetGamma(config.gammaParams[0], config.gammaParams[1], config.gammaParams[2]);
}

void Renderer::SetGamma(float a, float b, float c) {
  // Exact comparison: a parameter that is not a number never equals itself and is applied every time.
  if (a == appliedGamma[0] && b == appliedGamma[1] && c == appliedGamma[2]) return;
  appliedGamma[0] = a;
  appliedGamma[1] = b;
  appliedGamma[2] = c;
  GfxGammaRamp ramp;
  ComputeGammaRamp(&ramp, a, b, c);
  Gfx_SetGammaRamp(mainDevice, 0, &ramp);
}
