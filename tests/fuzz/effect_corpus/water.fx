// Water: drawn twice-sided and blended; fixed-function states only.
technique Water
{
    pass P0
    {
        CullMode = None;
        AlphaBlendEnable = True;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        AddressU[1] = Wrap;
        AddressV[1] = Wrap;
        MinFilter[1] = Linear;
        MagFilter[1] = Linear;
    }
}
