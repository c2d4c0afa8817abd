//E
float4 E(float4 ) : POSITION { return 0; }
