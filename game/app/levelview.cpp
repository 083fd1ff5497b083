// The level on screen: the ground (geometry in ground.h, drawing in
// levelscreen.h), the caustics projection and the sway, the HUD (drawing
// in hudpainter.h) and its flashes, and the decorations with their
// backdrop (the actors in decorations.h).
#include <string.h>

#include "decorations.h"
#include "game.h"
#include "hud.h"
#include "hudpainter.h"
#include "levelflow.h"
#include "levelscreen.h"
#include "menu.h"
#include "underwater.h"

namespace {

// The Game's buffer handles as the drawing's record (handles are copied;
// the Game keeps and releases its own).
GroundDeviceBuffers GroundBuffersOf(const VertexBufferHandle* ground, VertexBufferHandle rock, IndexBufferHandle quad,
                                    IndexBufferHandle nine)
{
    // The quad and nine handles have the same type, so a swapped pair of arguments would still
    // compile; callers have to keep the order quad, then nine.
    GroundDeviceBuffers buffers;
    buffers.ground[0] = ground[0];
    buffers.ground[1] = ground[1];
    buffers.rock = rock;
    buffers.quadIndices = quad;
    buffers.nineIndices = nine;
    return buffers;
}

// Lets the drawing steps call back into the Game and the world. It holds references only, so it
// must not outlive the DrawLevel call that creates it.
class GameLevelHooks : public LevelDrawHooks
{
public:
    GameLevelHooks(Game& game, World& world, int dt, const Frustum& frustum, std::vector<Actor*>& decorations)
        : m_game(game), m_world(world), m_dt(dt), m_frustum(frustum), m_decorations(decorations)
    {
    }
    void SetCausticsProjection(int stage, float strength) override { m_game.SetCausticsProjection(stage, strength); }
    void DrawActors() override { DrawVisibleActors(m_world.m_actors, m_world.m_hero, m_frustum); }
    void DrawDecorations() override { UpdateAndDrawList(m_decorations, m_dt); }
    void DrawHero() override
    {
        // The hero is drawn by its own step and may be missing, for instance after a level has
        // been cleaned.
        if (m_world.m_hero)
            m_world.m_hero->Draw();
    }
    void DrawBubbles() override { m_game.DrawBubbles(); }

private:
    Game& m_game;
    World& m_world;
    int m_dt;
    const Frustum& m_frustum;
    std::vector<Actor*>& m_decorations;
};

}  // namespace

void Game::BuildCellTemplates(uint8_t* block)
{
    // The block is a plain byte array in the header, so its size is checked here, where the cast
    // to the real type is made.
    static_assert(sizeof(CellTemplates) <= CELL_TEMPLATE_BYTES, "the template block holds the five templates");
    if (!block)
        return;
    const Level& level = m_world->m_level;
    ::BuildCellTemplates(reinterpret_cast<CellTemplates*>(block), level.m_width, level.m_height);
}

void Game::MarkGroundDirty()
{
    // The whole ground is marked, with both buffers flagged and their bases back at 0. Nothing is
    // rebuilt yet: DrawLevel does that at its next call with a device.
    m_ground.MarkDirty();
    m_groundDirty[0] = m_groundDirty[1] = true;
    m_groundBase[0] = m_groundBase[1] = 0;
}

void Game::RebuildGround(bool full)
{
    RenderDevice* device = Device();
    if (!device)
        return;
    const GameLevel& level = m_world->m_level;
    GroundSource source;
    source.cells = level.m_cells;
    source.stride = CELL_MAP_SIZE;
    // The cell array has rows of CELL_MAP_SIZE, so larger level sizes are cut to it; otherwise the
    // rebuild would read past the map.
    source.width = level.m_width < CELL_MAP_SIZE ? level.m_width : CELL_MAP_SIZE;
    source.height = level.m_height < CELL_MAP_SIZE ? level.m_height : CELL_MAP_SIZE;
    source.wallsScale = m_wallsScale;
    source.diffuseNonBlocking = level.m_diffuseNonBlocking;
    source.diffuseBlocking = level.m_diffuseBlocking;
    source.diffuseBackground = level.m_diffuseBackground;
    GroundDeviceBuffers buffers = GroundBuffersOf(m_groundBuffers, m_rockBuffer, m_quadIndexBuffer, m_nineIndexBuffer);
    DeviceGroundAccess access(*device, buffers);
    m_ground.Rebuild(source, access, full);
    // The rebuild may change which ground buffer is current, so the Game's index is copied from
    // the ground afterwards.
    m_groundBufferIndex = m_ground.m_current;
}

void Game::DrawLevel()
{
    RenderDevice* device = Device();
    if (!device)
        return;
    // Either the ground or the world can ask for a rebuild. Without a device the function has
    // returned already, so a request waits until there is one.
    if (m_ground.m_dirty || m_world->m_groundDirty) {
        m_ground.m_dirty = false;
        m_world->m_groundDirty = false;
        RebuildGround(m_ground.m_fullRebuild);
        // Cleared only after the call above has used it, so a full rebuild is done once.
        m_ground.m_fullRebuild = false;
    }
    const GameLevel& level = m_world->m_level;
    LevelDrawInputs inputs;
    inputs.passNo = level.m_textures[0];
    inputs.fins = level.m_textures[1];
    inputs.blocking = level.m_textures[2];
    inputs.background = level.m_textures[3];
    inputs.caustics = m_causticsTexture;
    inputs.diffuseBackground = level.m_diffuseBackground;
    GroundDeviceBuffers buffers = GroundBuffersOf(m_groundBuffers, m_rockBuffer, m_quadIndexBuffer, m_nineIndexBuffer);
    // The hooks take the decorations by reference and the frame time, which DrawDecorations passes
    // on to update them.
    GameLevelHooks hooks(*this, *m_world, (int)GetTimer()->m_frameTime, m_frustum, m_antourage);
    DrawLevelSteps(*device, buffers, m_ground, inputs, hooks);
}

void Game::FlashScore()
{
    // Only the start and the colour are stored. DrawHud hands them over with the current time, so
    // a new flash simply replaces one that is still running.
    m_scoreFlash.start = GetTimer()->Now();
    m_scoreFlash.colour = SCORE_FLASH_COLOUR;
}

void Game::FlashLives(uint32_t colour)
{
    m_livesFlash.start = GetTimer()->Now();
    m_livesFlash.colour = colour;
}

void Game::FlashLivesChange(int change)
{
    m_livesFlash.start = GetTimer()->Now();
    // Here the colour comes from the change in lives, while FlashLives takes it from the caller.
    m_livesFlash.colour = LivesFlashColour(change);
}

bool Game::IsUnderwaterLevel() const { return m_world && m_world->m_level.m_theme == THEME_UNDERWATER; }

void Game::SetCausticsProjection(int stage, float strength)
{
    RenderDevice* device = Device();
    // On other themes nothing is set, so callers need not test the theme themselves.
    if (!device || !IsUnderwaterLevel())
        return;
    Matrix4 m = CausticsProjection(strength, m_causticsScale);
    device->SetTexGenProjection(stage, &m, false);
}

void Game::ApplyWobble()
{
    RenderDevice* device = Device();
    if (!device || !IsUnderwaterLevel())
        return;
    // One time is read for both matrices, so the sway and the projection belong to the same
    // moment.
    uint32_t now = GetTimer()->Now();
    const Level& level = m_world->m_level;
    Matrix4 sway = WobbleSway(now, level.m_width, level.m_height);
    device->MultMatrix(&sway);
    Viewport viewport;
    device->GetViewport(&viewport);
    Matrix4 projection = WobbleProjection(now, (float)viewport.width, (float)viewport.height, nullptr);
    // The sway is multiplied onto the current matrix, but the projection is replaced outright,
    // built from the present viewport size.
    device->LoadProjection(&projection);
}

namespace {

HudMenuTimes MenuTimesOf(const Menu* main, const Menu* level)
{
    // A menu that does not exist leaves its half of the record at the defaults.
    HudMenuTimes times;
    if (main) {
        times.mainOpen = main->PageOpen();
        times.mainOpenTime = main->OpenTime();
        times.mainCloseTime = main->CloseTime();
    }
    if (level) {
        times.levelOpen = level->PageOpen();
        times.levelOpenTime = level->OpenTime();
        times.levelCloseTime = level->CloseTime();
    }
    return times;
}

}  // namespace

void Game::DrawHud()
{
    RenderDevice* device = Device();
    if (!device || !Quads() || !m_world)
        return;
    HudFrame frame;
    frame.now = GetTimer()->Now();
    if (m_mainMenu)
        frame.coveringPage =
            m_mainMenu->Page() == PAGE_HELP || (m_mainMenu->PageOpen() && m_mainMenu->Page() == PAGE_GAME_COMPLETED);
    frame.menus = MenuTimesOf(m_mainMenu, m_levelMenu);
    // m_hudIcons is filled by index in OnInit, so a reordered enum would show the wrong pictures.
    // The check stops the build instead.
    static_assert(HUD_SPEEDUP == 0 && HUD_RELOAD == 4 && HUD_LIFE == 5, "the icons in SetHudHero's order");
    SetHudHero(frame, m_world->m_hero, m_hudIcons);
    frame.lives = Lives();
    frame.score = Score();
    frame.level = Flow().Level();
    frame.livesFlashStart = m_livesFlash.start;
    frame.livesFlashColour = m_livesFlash.colour;
    frame.scoreFlashStart = m_scoreFlash.start;
    frame.scoreFlashColour = m_scoreFlash.colour;
    frame.glow = m_glowTexture;
    frame.menuBackground = m_menuBk;
    TextServiceHudOut out(Text());
    DrawHudFrame(*device, *Quads(), out, frame);
}

void Game::DrawFlash(float x, float y, int n, float spacing, uint32_t colour, uint32_t start, int duration)
{
    RenderDevice* device = Device();
    // The glow texture and the current time are added here; the caller gives only the start and
    // the duration.
    if (device && Quads())
        DrawHudFlash(*device, *Quads(), m_glowTexture, x, y, n, spacing, colour, start, duration, GetTimer()->Now());
}

namespace {

const int BACKDROP_VERTICES = 16;
const int BACKDROP_INDEX_ROOM = 48;
const int STAGE_COLOUR = 1;
const int STAGE_ALPHA = 0;

}  // namespace

void Game::BuildAntourage()
{
    RenderDevice* device = Device();
    if (device) {
        // The buffer is made once and kept for later levels. A failed creation is put back to -1,
        // so the next call tries again.
        if (m_backdropVertices < 0 &&
            !device->CreateVertexBuffer(&m_backdropVertices, VF_XYZ_DIFFUSE_TEX2, BACKDROP_VERTICES, 0))
            m_backdropVertices = -1;
        int width = m_world ? m_world->m_level.m_width : 0;
        if (m_backdropVertices >= 0)
            if (void* v = device->LockVertexBuffer(&m_backdropVertices, BACKDROP_VERTICES, 0, 0)) {
                // The vertices are written on each call, even into a kept buffer, because they
                // depend on the width of the level.
                BuildBackdropVertices(static_cast<GroundVertex*>(v), width);
                device->UnlockVertexBuffer(&m_backdropVertices);
            }
        if (m_backdropIndices < 0 && !device->CreateIndexBuffer(&m_backdropIndices, BACKDROP_INDEX_ROOM, false))
            m_backdropIndices = -1;
        if (m_backdropIndices >= 0)
            if (void* i = device->LockIndexBuffer(&m_backdropIndices, 0, 0, 0)) {
                // The count is kept for DrawAntourage, which draws no backdrop while it is below
                // 3.
                m_backdropIndexCount = BuildStripIndices(static_cast<uint16_t*>(i), 3, 1);
                device->UnlockIndexBuffer(&m_backdropIndices);
            }
    }
    if (m_world)
        BuildDecorations(*m_world, m_antourage);
    else
        DestroyDecorations(m_antourage);
    // The texture is kept until ReleaseAntourage, so a changed m_groundTex takes effect only after
    // that.
    if (m_groundTexture < 0)
        m_groundTexture = LoadPicture(m_groundTex);
}

void Game::ReleaseAntourage()
{
    RenderDevice* device = Device();
    if (device) {
        if (m_backdropVertices >= 0)
            device->ReleaseVertexBuffer(&m_backdropVertices);
        if (m_backdropIndices >= 0)
            device->ReleaseIndexBuffer(&m_backdropIndices);
        if (m_groundTexture >= 0)
            device->ReleaseTexture(&m_groundTexture);
    }
    // Reset with or without a device, so that BuildAntourage makes everything anew.
    m_backdropVertices = -1;
    m_backdropIndices = -1;
    m_backdropIndexCount = 0;
    m_groundTexture = -1;
    DestroyDecorations(m_antourage);
}

void Game::DrawAntourage(int pass)
{
    RenderDevice* device = Device();
    if (!device)
        return;
    if (pass == 0) {
        // A count below 3 would make the last argument of the draw call negative, so the backdrop
        // is left out.
        if (m_backdropVertices < 0 || m_backdropIndices < 0 || m_backdropIndexCount < 3)
            return;
        device->PushSetLighting(false);
        device->PushSetBlendMode(0);
        device->PushSetCullMode(2);
        device->PushSetDepthMode(3);
        device->SetTextureStageOp(0, STAGE_COLOUR, 3);
        device->SetTextureStageOp(0, STAGE_ALPHA, 0);
        device->SetTextureStageOp(1, STAGE_COLOUR, 14);
        device->SetTextureStageOp(1, STAGE_ALPHA, 0);
        device->SetTexture(0, &m_causticsTexture, -1.0f);
        device->SetTexture(1, &m_groundTexture, -1.0f);
        device->SetVertexBuffer(&m_backdropVertices);
        device->SetIndices(&m_backdropIndices, 0);
        device->DrawIndexedPrimitive(PRIM_TRIANGLESTRIP, 0, BACKDROP_VERTICES, 0, m_backdropIndexCount - 3);
        // Each of the four states pushed above is popped again; a new push needs its own pop here.
        device->PopDepthMode();
        device->PopBlendMode();
        device->PopCullMode();
        device->PopLighting();
    } else if (pass == 1) {
        device->PushSetLighting(false);
        device->PushSetBlendMode(0);
        device->PushSetDepthMode(1);
        device->PushSetFogEnable(true);
        device->PushSetCullMode(2);
        device->SetAlphaTest(8);
        // This does nothing outside underwater levels, while the caustics texture below is set on
        // every theme.
        SetCausticsProjection(1, 1.0f);
        device->SetTexture(1, &m_causticsTexture, -1.0f);
        device->SetTextureStageOp(0, STAGE_COLOUR, 3);
        device->SetTextureStageOp(0, STAGE_ALPHA, 3);
        // The device's capability flag chooses the operations for the caustics stage: 21 and 9
        // when it is set, 0 for both otherwise.
        bool blends = device->GetCapFlag(0);
        device->SetTextureStageOp(1, STAGE_COLOUR, blends ? 21 : 0);
        device->SetTextureStageOp(1, STAGE_ALPHA, blends ? 9 : 0);
        device->SetAmbient(0xFFFFFFFFu);
        device->SetTextureFactor(0x28282828u);
        // The decorations are updated with the frame time as they are drawn, so the pass does more
        // than paint.
        UpdateAndDrawList(m_antourage, (int)GetTimer()->m_frameTime);
        device->PopFogEnable();
        // Takes back what SetCausticsProjection did to stage 1, so that later drawing does not
        // inherit the projected coordinates. The alpha test goes back to 0 for the same reason.
        device->ResetTexCoords(1);
        device->SetAlphaTest(0);
        device->PopDepthMode();
        device->PopCullMode();
        device->PopBlendMode();
        device->PopLighting();
    }
    // Reached after both passes and also for other pass numbers, which draw nothing.
    device->ApplyMatrix();
}
