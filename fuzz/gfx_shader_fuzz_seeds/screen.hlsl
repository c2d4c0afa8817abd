//SpriteVS
float4x4 ScreenMatrix;
sampler ScreenSampler : register(s0);
struct V { float4 position : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
V SpriteVS(float4 position : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0) {
  V o; o.position = mul(ScreenMatrix, position); o.colour = colour; o.uv = uv; return o;
}
float4 SpritePS(float4 colour : COLOR0, float2 uv : TEXCOORD0) : COLOR0 { return tex2D(ScreenSampler, uv) * colour; }
