// The 27 stackable engine render states, the re-application of the state
// cache after creation or reset, and the stage presets.
#include "d3d8device.h"

#include <string.h>

#include "enginecore.h"

namespace {

// The ids come from the same RENDER_DEVICE_STATES list that later generates the accessor methods,
// so the two cannot drift apart. Each id indexes STATE_DEFAULTS, m_stateTop and m_stateStack.
// Reordering the list therefore also means reordering STATE_DEFAULTS, which is filled by position.
enum EngineState
{
#define ENGINE_STATE_ID(Name, Type) ES_##Name,
    RENDER_DEVICE_STATES(ENGINE_STATE_ID)
#undef ENGINE_STATE_ID
};

// The enum counts from 0, so the last id plus one is the number of states. This catches a state
// added or removed without changing ENGINE_STATE_COUNT, but not two states swapped in the middle
// of the list.
static_assert(ES_NormalizeNormals + 1 == ENGINE_STATE_COUNT, "27 engine states");

// Copies the bytes instead of casting the pointer, which would break the aliasing rules of C++.
// For example, 1.0f becomes 0x3F800000, the form in which Direct3D 8 takes float render states.
uint32_t FloatBits(float f)
{
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

float BitsFloat(uint32_t u)
{
    float f;
    memcpy(&f, &u, 4);
    return f;
}

// These overloads let the accessor macro store every state type in one uint32_t stack. A negative
// int wraps to a very large value, so for the table-mapped states StateLimit refuses it.
uint32_t ToBits(int v) { return (uint32_t)v; }
uint32_t ToBits(uint32_t v) { return v; }
uint32_t ToBits(bool v) { return v ? 1u : 0u; }
uint32_t ToBits(float v) { return FloatBits(v); }

// Functions cannot be overloaded on their return type, so the reverse conversion is chosen by an
// explicit template argument. The general form has no body: a state of a new type needs its own
// specialization and a matching ToBits overload.
template <typename T>
T FromBits(uint32_t u);
template <>
int FromBits<int>(uint32_t u)
{
    return (int)u;
}
template <>
uint32_t FromBits<uint32_t>(uint32_t u)
{
    return u;
}
template <>
bool FromBits<bool>(uint32_t u)
{
    return u != 0;
}
template <>
float FromBits<float>(uint32_t u)
{
    return BitsFloat(u);
}

// Defaults in state order (floats as their bit patterns).
const uint32_t STATE_DEFAULTS[ENGINE_STATE_COUNT] = {
    0, 1, 0,           3,           0,           0,           0, 0, 0, 0, 0, 2,           0, 1,
    0, 0, 0x3F800000u, 0x3F800000u, 0x3F800000u, 0x3F800000u, 0, 0, 0, 0, 0, 0xFFFFFFFFu, 0,
};

// The largest accepted value of the table-mapped states; others take any.
uint32_t StateLimit(int state)
{
    switch (state) {
    // 0 is off, 1 and 2 are fixed pairs, and 3 to 123 number the 11 x 11 combinations of source
    // and destination factor: 3 + 121 - 1 = 123. ApplyEngineState decodes them.
    case ES_BlendMode: return 123;
    case ES_DepthMode: return 3;
    case ES_CullMode: return 2;
    case ES_DepthFunc: return 7;
    case ES_FogVertexMode: return 3;
    case ES_FillMode: return 2;
    case ES_ShadeMode: return 1;
    default: return 0xFFFFFFFFu;
    }
}

// The single Direct3D render state of the directly mapped engine states.
int DirectState(int state)
{
    // The states missing here are exactly the seven that have a limit in StateLimit and a case of
    // their own in ApplyEngineState. A new state must be added either here or there, or -1 would
    // be passed on as a render state number.
    switch (state) {
    case ES_Lighting: return D3DRS_LIGHTING;
    case ES_Ambient: return D3DRS_AMBIENT;
    case ES_FogEnable: return D3DRS_FOGENABLE;
    case ES_FogColor: return D3DRS_FOGCOLOR;
    case ES_FogStart: return D3DRS_FOGSTART;
    case ES_FogEnd: return D3DRS_FOGEND;
    case ES_ZBias: return D3DRS_ZBIAS;
    case ES_PointSpriteEnable: return D3DRS_POINTSPRITEENABLE;
    case ES_PointScaleEnable: return D3DRS_POINTSCALEENABLE;
    case ES_PointSizeMin: return D3DRS_POINTSIZE_MIN;
    case ES_PointSizeMax: return D3DRS_POINTSIZE_MAX;
    case ES_PointSize: return D3DRS_POINTSIZE;
    case ES_PointScaleA: return D3DRS_POINTSCALE_A;
    case ES_PointScaleB: return D3DRS_POINTSCALE_B;
    case ES_PointScaleC: return D3DRS_POINTSCALE_C;
    case ES_TextureFactor: return D3DRS_TEXTUREFACTOR;
    case ES_LocalViewer: return D3DRS_LOCALVIEWER;
    case ES_SpecularEnable: return D3DRS_SPECULARENABLE;
    case ES_ColorWriteEnable: return D3DRS_COLORWRITEENABLE;
    case ES_NormalizeNormals: return D3DRS_NORMALIZENORMALS;
    default: return -1;
    }
}

// One table row: the Direct3D state number, used directly as an array index by DeviceDefaults, and
// the raw 32-bit value, with floats as bit patterns.
struct StatePair
{
    int state;
    uint32_t value;
};

// The render states a new or reset device is given (by and large
// Direct3D's own initial values), before the engine states' values go on
// top of them.
const StatePair RENDER_DEFAULTS[] = {
    {D3DRS_ZENABLE, 1},
    {D3DRS_FILLMODE, 3},
    {D3DRS_SHADEMODE, 2},
    {D3DRS_LINEPATTERN, 0},
    {D3DRS_ZWRITEENABLE, 1},
    {D3DRS_ALPHATESTENABLE, 0},
    {D3DRS_LASTPIXEL, 1},
    {D3DRS_SRCBLEND, 2},
    {D3DRS_DESTBLEND, 1},
    {D3DRS_CULLMODE, 3},
    {D3DRS_ZFUNC, 4},
    {D3DRS_ALPHAREF, 0},
    {D3DRS_ALPHAFUNC, 8},
    {D3DRS_DITHERENABLE, 0},
    {D3DRS_ALPHABLENDENABLE, 0},
    {D3DRS_FOGENABLE, 0},
    {D3DRS_SPECULARENABLE, 0},
    {D3DRS_FOGCOLOR, 0},
    {D3DRS_FOGTABLEMODE, 0},
    {D3DRS_FOGSTART, 0},
    {D3DRS_FOGEND, 0},
    {D3DRS_FOGDENSITY, 0x3F800000u},
    {D3DRS_EDGEANTIALIAS, 0},
    {D3DRS_ZBIAS, 0},
    {D3DRS_RANGEFOGENABLE, 0},
    {D3DRS_STENCILENABLE, 0},
    {D3DRS_STENCILFAIL, 1},
    {D3DRS_STENCILZFAIL, 1},
    {D3DRS_STENCILPASS, 1},
    {D3DRS_STENCILFUNC, 8},
    {D3DRS_STENCILREF, 0},
    {D3DRS_STENCILMASK, 0xFFFFFFFFu},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu},
    {D3DRS_TEXTUREFACTOR, 0},
    {D3DRS_WRAP0, 0},
    {D3DRS_WRAP1, 0},
    {D3DRS_WRAP2, 0},
    {D3DRS_WRAP3, 0},
    {D3DRS_WRAP4, 0},
    {D3DRS_WRAP5, 0},
    {D3DRS_WRAP6, 0},
    {D3DRS_WRAP7, 0},
    {D3DRS_CLIPPING, 1},
    {D3DRS_LIGHTING, 1},
    {D3DRS_AMBIENT, 0},
    {D3DRS_FOGVERTEXMODE, 0},
    {D3DRS_COLORVERTEX, 1},
    {D3DRS_LOCALVIEWER, 1},
    {D3DRS_NORMALIZENORMALS, 0},
    {D3DRS_DIFFUSEMATERIALSOURCE, 1},
    {D3DRS_SPECULARMATERIALSOURCE, 2},
    {D3DRS_AMBIENTMATERIALSOURCE, 2},
    {D3DRS_EMISSIVEMATERIALSOURCE, 0},
    {D3DRS_VERTEXBLEND, 0},
    {D3DRS_CLIPPLANEENABLE, 0},
    {D3DRS_SOFTWAREVERTEXPROCESSING, 0},
    {D3DRS_POINTSIZE, 0x3F800000u},
    {D3DRS_POINTSIZE_MIN, 0x3F800000u},
    {D3DRS_POINTSPRITEENABLE, 0},
    {D3DRS_POINTSCALEENABLE, 0},
    {D3DRS_POINTSCALE_A, 0x3F800000u},
    {D3DRS_POINTSCALE_B, 0},
    {D3DRS_POINTSCALE_C, 0},
    {D3DRS_MULTISAMPLEANTIALIAS, 1},
    {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFFu},
    {D3DRS_PATCHEDGESTYLE, 0},
    {D3DRS_PATCHSEGMENTS, 0},
    {D3DRS_DEBUGMONITORTOKEN, 0},
    {D3DRS_POINTSIZE_MAX, 0x3F800000u},
    {D3DRS_INDEXEDVERTEXBLENDENABLE, 0},
    {D3DRS_COLORWRITEENABLE, 15},
    {D3DRS_TWEENFACTOR, 0},
    {D3DRS_BLENDOP, 1},
};

// The stage states both stages are given; their operations and coordinate
// index differ by stage.
const StatePair STAGE_DEFAULTS[] = {
    {D3DTSS_COLORARG1, 2},     {D3DTSS_COLORARG2, 1},     {D3DTSS_ALPHAARG1, 0},      {D3DTSS_ALPHAARG2, 1},
    {D3DTSS_BUMPENVMAT00, 0},  {D3DTSS_BUMPENVMAT01, 0},  {D3DTSS_BUMPENVMAT10, 0},   {D3DTSS_BUMPENVMAT11, 0},
    {D3DTSS_ADDRESSU, 1},      {D3DTSS_ADDRESSV, 1},      {D3DTSS_BORDERCOLOR, 0},    {D3DTSS_MAGFILTER, 1},
    {D3DTSS_MINFILTER, 1},     {D3DTSS_MIPFILTER, 0},     {D3DTSS_MIPMAPLODBIAS, 0},  {D3DTSS_MAXMIPLEVEL, 0},
    {D3DTSS_MAXANISOTROPY, 1}, {D3DTSS_BUMPENVLSCALE, 0}, {D3DTSS_BUMPENVLOFFSET, 0}, {D3DTSS_TEXTURETRANSFORMFLAGS, 0},
    {D3DTSS_ADDRESSW, 1},      {D3DTSS_COLORARG0, 0},     {D3DTSS_ALPHAARG0, 0},      {D3DTSS_RESULTARG, 1},
};

// What each render and stage state holds on a device the engine has not
// given it to (the values the engine sends to a new or reset device);
// rsHas/tssHas 0: no such state, or none the engine knows.
struct StateDefaults
{
    uint32_t rs[RS_COUNT];
    // Needed because 0 is a legitimate value for many states, so the value alone cannot tell a
    // listed state from one that is absent.
    uint8_t rsHas[RS_COUNT];
    uint32_t tss[STAGE_COUNT][TSS_COUNT];
    uint8_t tssHas[STAGE_COUNT][TSS_COUNT];
};

// Expands the two compact tables into arrays indexed by state number, which ApplyStateCache then
// walks in ascending order.
StateDefaults DeviceDefaults()
{
    StateDefaults d;
    // Clears the "has" flags too, so whatever the tables do not list stays marked as absent and is
    // not sent to the device.
    memset(&d, 0, sizeof(d));
    for (const StatePair& p : RENDER_DEFAULTS) {
        d.rs[p.state] = p.value;
        d.rsHas[p.state] = 1;
    }
    for (int s = 0; s < STAGE_COUNT; ++s) {
        for (const StatePair& p : STAGE_DEFAULTS) {
            d.tss[s][p.state] = p.value;
            d.tssHas[s][p.state] = 1;
        }
        // Only stage 0 starts out active. Direct3D stops the texture cascade at the first stage
        // whose colour operation is D3DTOP_DISABLE, so later stages have no effect until
        // SetTextureStageOp gives them an operation.
        d.tss[s][D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        d.tss[s][D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        // Each stage reads the texture coordinate set with its own number: stage 0 uses set 0,
        // stage 1 uses set 1.
        d.tss[s][D3DTSS_TEXCOORDINDEX] = (uint32_t)s;
        d.tssHas[s][D3DTSS_COLOROP] = d.tssHas[s][D3DTSS_ALPHAOP] = d.tssHas[s][D3DTSS_TEXCOORDINDEX] = 1;
    }
    return d;
}

}  // namespace

// The range test on state comes first, so StateLimit is consulted only for a real id. A limit of
// 0xFFFFFFFF accepts every value.
bool D3D8Device::EngineStateValid(int state, uint32_t value) const
{
    return state >= 0 && state < ENGINE_STATE_COUNT && value <= StateLimit(state);
}

// Translates one engine value into one or more Direct3D render states and queues them in the
// cache. It does not touch the stack and does not check its arguments; EngineSet validates them
// before calling.
void D3D8Device::ApplyEngineState(int state, uint32_t v)
{
    StateCache& c = m_cache;
    switch (state) {
    case ES_BlendMode:
        // Mode 0 only switches blending off. The factors stay as they were, since they have no
        // effect while blending is disabled.
        c.DeferRenderState(D3DRS_ALPHABLENDENABLE, v != 0);
        if (v == 1) {
            c.DeferRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
            c.DeferRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        } else if (v == 2) {
            c.DeferRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            c.DeferRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        } else if (v >= 3) {
            // The offset v - 3 is read as a two-digit number in base 11, source factor first, and
            // 1 is added because Direct3D's factors start at 1. For example, 52 gives 49 = 4 * 11
            // + 5, so source 5 and destination 6, the same pair as mode 2.
            c.DeferRenderState(D3DRS_SRCBLEND, (v - 3) / 11 + 1);
            c.DeferRenderState(D3DRS_DESTBLEND, (v - 3) % 11 + 1);
        }
        break;
    case ES_DepthMode:
        // Mode 0 turns depth testing off and leaves the write flag and comparison alone; the other
        // modes set all three.
        c.DeferRenderState(D3DRS_ZENABLE, v != 0);
        if (v != 0) {
            // Mode 1 tests and writes, mode 2 tests without writing, and mode 3 writes depth with
            // a comparison that always passes.
            c.DeferRenderState(D3DRS_ZWRITEENABLE, v != 2);
            // ES_DepthFunc writes the same Direct3D state, so whichever of the two is applied last
            // decides the comparison. Setting or popping a non-zero depth mode replaces a function
            // set earlier through ES_DepthFunc.
            c.DeferRenderState(D3DRS_ZFUNC, v == 3 ? D3DCMP_ALWAYS : D3DCMP_LESSEQUAL);
        }
        break;
    // Engine values count from 0 while the Direct3D enumeration counts from 1, hence the shift: 0
    // becomes D3DCULL_NONE. The depth function, fill mode and shade mode are shifted for the same
    // reason.
    case ES_CullMode: c.DeferRenderState(D3DRS_CULLMODE, v + 1); break;
    case ES_DepthFunc: c.DeferRenderState(D3DRS_ZFUNC, v + 1); break;
    // No shift here: the Direct3D fog modes already start at 0, with D3DFOG_NONE.
    case ES_FogVertexMode: c.DeferRenderState(D3DRS_FOGVERTEXMODE, v); break;
    case ES_FillMode: c.DeferRenderState(D3DRS_FILLMODE, v + 1); break;
    case ES_ShadeMode: c.DeferRenderState(D3DRS_SHADEMODE, v + 1); break;
    // The value passes through unchanged, so float states must already be bit patterns, as ToBits
    // makes them.
    default: c.DeferRenderState(DirectState(state), v); break;
    }
}

// Replaces the top of the state's stack and queues the matching Direct3D states, so the two stay
// in step. A refused value changes neither.
void D3D8Device::EngineSet(int state, uint32_t value)
{
    if (!EngineStateValid(state, value))
        return;
    m_stateStack[state][m_stateTop[state]] = value;
    ApplyEngineState(state, value);
}

// A refused push also refuses the Set of PushSet, so the matching Pop still
// finds the caller's value below. A value outside the state's table still
// pushes (only its Set is ignored), so the caller's Pop stays paired.
bool D3D8Device::EnginePush(int state)
{
    // Slot 0 holds the base value and STACK_DEPTH - 1 is the last slot, so at most STACK_DEPTH - 1
    // pushes can be outstanding for one state.
    if (m_stateTop[state] >= STACK_DEPTH - 1) {
        // Adding the state id to the base slot gives each state a log slot of its own, so one full
        // stack does not hide the message of another.
        LogOnce((LogSlot)(LOG_STATE_STACK_FULL + state), "render state stack full: push refused");
        return false;
    }
    int top = ++m_stateTop[state];
    // The new top starts as a copy of the old one, so a plain push changes no visible value and
    // nothing has to be sent.
    m_stateStack[state][top] = m_stateStack[state][top - 1];
    return true;
}

// Steps back to the value below and applies it again. The base slot cannot be popped, so the Get
// methods have a value to read even after an unmatched pop.
void D3D8Device::EnginePop(int state)
{
    if (m_stateTop[state] <= 0) {
        LogOnce((LogSlot)(LOG_STATE_STACK_EMPTY + state), "render state stack empty: pop refused");
        return;
    }
    --m_stateTop[state];
    // The slot already holds this value. The call is needed for its other effect: the cache must
    // queue the restored value in place of the popped one.
    EngineSet(state, m_stateStack[state][m_stateTop[state]]);
}

// Generates five methods for each state in the list. ToBits and FromBits convert between the
// state's own type and the shared uint32_t slot. Get answers from the top of the engine's stack,
// not from the device, so it returns a value as soon as it is set, before the cache has sent it.
#define D3D8_STATE_BODIES(Name, Type)                                               \
    void D3D8Device::PushSet##Name(Type value)                                      \
    {                                                                               \
        if (EnginePush(ES_##Name))                                                  \
            EngineSet(ES_##Name, ToBits(value));                                    \
    }                                                                               \
    void D3D8Device::Push##Name() { EnginePush(ES_##Name); }                        \
    void D3D8Device::Pop##Name() { EnginePop(ES_##Name); }                          \
    void D3D8Device::Set##Name(Type value) { EngineSet(ES_##Name, ToBits(value)); } \
    Type D3D8Device::Get##Name() { return FromBits<Type>(m_stateStack[ES_##Name][m_stateTop[ES_##Name]]); }
RENDER_DEVICE_STATES(D3D8_STATE_BODIES)
#undef D3D8_STATE_BODIES

void D3D8Device::ResetRenderStates()
{
    // Drops whatever was pushed, so a Pop that matches an earlier Push finds an empty stack and is
    // refused. States are applied in id order; where two of them write the same Direct3D state, as
    // the depth mode and depth function do, the later id wins.
    for (int s = 0; s < ENGINE_STATE_COUNT; ++s) {
        m_stateTop[s] = 0;
        m_stateStack[s][0] = STATE_DEFAULTS[s];
        EngineSet(s, STATE_DEFAULTS[s]);
    }
}

// Brings a new or reset device to a known state in layers: first forget what an earlier device was
// sent, then queue the Direct3D defaults, then the engine states over them. m_caps must be filled
// in before the call, because the light limit is taken from it.
void D3D8Device::ApplyStateCache()
{
    m_cache.fvfSent = 0xFFFFFFFFu;
    m_cache.streamSent[0] = nullptr;
    m_cache.indicesSent = nullptr;
    for (int s = 0; s < STAGE_COUNT; ++s) {
        m_cache.texSent[s] = nullptr;
        // Unbinds on the device itself rather than through the cache, so that the null recorded in
        // texSent is true at once.
        if (m_device)
            m_device->SetTexture(s, nullptr);
    }
    m_cache.ForgetSentStates();
    const StateDefaults defaults = DeviceDefaults();
    for (int i = 0; i < RS_COUNT; ++i)
        if (defaults.rsHas[i])
            m_cache.DeferRenderState(i, defaults.rs[i]);
    for (int s = 0; s < STAGE_COUNT; ++s)
        for (int t = 0; t < TSS_COUNT; ++t)
            if (defaults.tssHas[s][t])
                m_cache.DeferStageState(s, t, defaults.tss[s][t]);
    // Must follow the default loops, since many engine states map to render states those loops
    // have just queued and the engine's value has to win. States with no engine counterpart, such
    // as D3DRS_FOGDENSITY, keep their value from RENDER_DEFAULTS.
    ResetRenderStates();
    memset(&m_material, 0, sizeof(m_material));
    SetGamma(0.5f, 0.5f, 0.5f);
    // The configured number of lights can lower the device's limit but not raise it: a setting of
    // 16 on a device with 8 active lights gives 8. Without a configuration the device's own limit
    // is used.
    int limit = m_cfg ? CfgInt(CFG_MAX_LIGHTS) : (int)m_caps.MaxActiveLights;
    m_maxLights = limit < (int)m_caps.MaxActiveLights ? limit : (int)m_caps.MaxActiveLights;
}

// Pixels pass when their alpha is at least ref, so 128 keeps alpha 128 to 255. A ref of 0 or less
// switches the test off, and so does a device that lacks the greater-or-equal comparison.
void D3D8Device::SetAlphaTest(int ref)
{
    if (ref > 0 && (m_caps.AlphaCmpCaps & D3DPCMPCAPS_GREATEREQUAL)) {
        m_cache.DeferRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        m_cache.DeferRenderState(D3DRS_ALPHAREF, (uint32_t)ref);
        m_cache.DeferRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    } else
        m_cache.DeferRenderState(D3DRS_ALPHATESTENABLE, FALSE);
}

// Applies row mode of the table to one stage: to the colour operation and arguments when which is
// 1, to the alpha ones for any other value. The changes are queued in the cache like all other
// state.
void D3D8Device::SetTextureStageOp(int stage, int which, int mode)
{
    // Marks an argument the preset does not set. The stage then keeps the argument from an earlier
    // call, which matters only if a later operation reads it.
    const int KEEP = -1;
    const int COMP = D3DTA_COMPLEMENT;
    struct Preset
    {
        // arg0 is the third operand, used only by the LERP and MULTIPLYADD rows. Mode 20 blends
        // texture and current by the texture factor; mode 21 gives current + texture * texture
        // factor.
        int op, arg1, arg2, arg0;
    };
    static const Preset presets[25] = {
        {D3DTOP_DISABLE, KEEP, KEEP, KEEP},
        {D3DTOP_SELECTARG1, D3DTA_TEXTURE, KEEP, KEEP},
        {D3DTOP_SELECTARG1, D3DTA_DIFFUSE, KEEP, KEEP},
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, KEEP},
        {D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, KEEP},
        {D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_DIFFUSE, KEEP},
        {D3DTOP_ADDSIGNED, D3DTA_TEXTURE | COMP, D3DTA_DIFFUSE, KEEP},
        {D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_TFACTOR, KEEP},
        {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, KEEP},
        {D3DTOP_SELECTARG1, D3DTA_CURRENT, KEEP, KEEP},
        {D3DTOP_SELECTARG1, D3DTA_CURRENT | COMP, KEEP, KEEP},
        {D3DTOP_ADDSIGNED, D3DTA_DIFFUSE, D3DTA_CURRENT | COMP, KEEP},
        {D3DTOP_ADD, D3DTA_DIFFUSE, D3DTA_CURRENT | COMP, KEEP},
        {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_CURRENT, KEEP},
        {D3DTOP_ADDSMOOTH, D3DTA_TEXTURE, D3DTA_CURRENT, KEEP},
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, KEEP},
        {D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_CURRENT, KEEP},
        {D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_CURRENT, KEEP},
        {D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_CURRENT, KEEP},
        {D3DTOP_ADD, D3DTA_DIFFUSE, D3DTA_CURRENT, KEEP},
        {D3DTOP_LERP, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTA_TFACTOR},
        {D3DTOP_MULTIPLYADD, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTA_CURRENT},
        {D3DTOP_SUBTRACT, D3DTA_CURRENT, D3DTA_TEXTURE, KEEP},
        {D3DTOP_ADDSMOOTH, D3DTA_TFACTOR, D3DTA_CURRENT, KEEP},
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR, KEEP},
    };
    // 24 is the last index of presets and has to grow with the table. Bad arguments change nothing
    // and are not logged.
    if (stage < 0 || stage >= STAGE_COUNT || mode < 0 || mode > 24)
        return;
    const bool colour = which == 1;
    const Preset& p = presets[mode];
    m_cache.DeferStageState(stage, colour ? D3DTSS_COLOROP : D3DTSS_ALPHAOP, (uint32_t)p.op);
    if (p.arg1 != KEEP)
        m_cache.DeferStageState(stage, colour ? D3DTSS_COLORARG1 : D3DTSS_ALPHAARG1, (uint32_t)p.arg1);
    if (p.arg2 != KEEP)
        m_cache.DeferStageState(stage, colour ? D3DTSS_COLORARG2 : D3DTSS_ALPHAARG2, (uint32_t)p.arg2);
    if (p.arg0 != KEEP)
        m_cache.DeferStageState(stage, colour ? D3DTSS_COLORARG0 : D3DTSS_ALPHAARG0, (uint32_t)p.arg0);
}

void D3D8Device::SaveState(DeviceStateSave* out) const
{
    out->cache = m_cache;
    // Only the current value of each state is saved, neither the stack depth nor the values below
    // it.
    for (int s = 0; s < ENGINE_STATE_COUNT; ++s)
        out->engineStates[s] = m_stateStack[s][m_stateTop[s]];
    out->material = m_material;
    out->deferredPop = m_deferredPop;
}

// Puts back what SaveState took. The stack depths are left alone, so pushes and pops should
// balance between the two calls; after an extra push the saved value would land in the pushed slot
// and the next pop would uncover the older one.
void D3D8Device::RestoreState(const DeviceStateSave& saved)
{
    m_cache.RestorePending(saved.cache);
    // Written straight into the slots without ApplyEngineState: the Direct3D side is handled by
    // RestorePending above, and these copies only serve Get, Push and Pop.
    for (int s = 0; s < ENGINE_STATE_COUNT; ++s)
        m_stateStack[s][m_stateTop[s]] = saved.engineStates[s];
    // SetMaterial is called only when the bytes differ, which avoids setting the same material
    // again.
    if (memcmp(&saved.material, &m_material, sizeof(m_material)) != 0)
        SetMaterial(&saved.material);
    m_deferredPop = saved.deferredPop;
}
