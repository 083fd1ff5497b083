// The game program's main object: the one Application of BrineDelver. It
// owns the headless World (level, cell map, rules, actors, effects, score and
// lives), the entity registry on the render device, the key bindings and
// action states, the hiscore rows, the two menus, the HUD, the music, the
// camera and the level-drawing buffers.
//
// Rules:
// - One Game per process, a local object of WinMain; reached through appPtr.
// - Main thread only. Game messages (200000..200007) are user events posted
//   with PostEvent and handled one per OnMessage call.
// - The mode (MODE_FREE_CAMERA .. MODE_MAIN_MENU) changes only through
//   OnModeAction; it also picks the bindings' combination map.
// - Actors and effects made during a frame wait in the World's added-lists
//   until UpdateLifetimes; removal happens there and in CleanLevel only.
// - The operations grouped below under "event effects", "level on screen"
//   and "menus, music and level flow" live in their own source files.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include "application.h"
#include "consolevar.h"
#include "effects.h"
#include "event.h"
#include "ground.h"
#include "hiscores.h"
#include "inputactions.h"
#include "renderdevice.h"
#include "stringkvx.h"
#include "units.h"
#include "wnd.h"
#include "world.h"

class Menu;
class EntityRegistry;
class EntityLoader;
class ParticleEffect;
class LightEffect;
class ModelBufferTarget;
class XmlDocument;
class XmlNode;
class ActorRenderer;
class GameMenuParts;
class GameMusic;
class LevelFlow;

#include "gamemessages.h"

// The console command "level".
const int COMMAND_LEVEL = 4096;
// The rules of every difficulty, read once by OnInit.
const char* const GAME_RULES_FILE = "data\\rules.xml";
const int CELL_TEMPLATE_BYTES = 8640;
const int HUD_ICON_COUNT = 8;
// Ground buffer sizes for the bound of twelve pieces per cell (ground.h).
const int NINE_INDEX_COUNT = GROUND_WALL_PATCHES * 16;
const int QUAD_INDEX_COUNT = GROUND_QUAD_PATCHES * 6;
const int GROUND_VERTEX_COUNT = GROUND_BUFFER_VERTICES;
const int ROCK_VERTEX_COUNT = GROUND_ROCK_VERTICES;

// The HUD icon names, also the index into the icon textures (the eighth
// handle stays -1).
enum HudIcon
{
    HUD_SPEEDUP = 0,
    HUD_SNOWSTAR,
    HUD_INVULNERABILITY,
    HUD_OVERWHELM,
    HUD_RELOAD,
    HUD_LIFE,
    HUD_TELEPORT,
    HUD_NAMED_ICONS,
};

// A view: position (world units), yaw, pitch, roll (radians) and the
// vertical and horizontal field-of-view values (degrees).
struct Camera
{
    float x = 0, y = 0, z = 0;
    float yaw = 0, pitch = 0, roll = 0;
    float fovVertical = 90, fovHorizontal = 120;

    // Position and angles 0.
    void Clear();
    // The larger side of width x height gets value, the other
    // width * value / height.
    void SetFieldOfView(float value, float width, float height);
    // The rotation part of the view: Rx(-pi/2) x (Rz(roll) Rx(pitch) Ry(yaw))^T.
    void GetViewMatrix(Matrix4* out) const;
    // MatrixTranslation(-position) x the rotation.
    void GetFullViewMatrix(Matrix4* out) const;
};

// General 4 x 4 inverse by Gauss-Jordan elimination with partial pivoting on
// row-scaled values; a zero row or a zero last pivot gives the identity.
void MatrixInverse(const Matrix4* m, Matrix4* out);

class Game;
// Actors drawn on the game's render device.
ActorRenderer* NewDeviceActorRenderer(Game& game);
// Brings an angle into 0..2 pi by whole turns.
float WrapAngle(float angle);

// 16-bit strip indices for patches of n x n cells, one after another;
// the indices per patch.
int BuildStripIndices(uint16_t* out, int n, int patches);

// The "-map" base name of a command line: the text after "-map" and one more
// character up to the next blank; empty when nothing follows. false when
// the line has no "-map".
bool ParseMapArgument(const char* commandLine, String& base);

// The look settings of "data\settings.xml" (pictures as names; the Game
// loads them).
struct GameSettings
{
    float causticsScale = 0.005f;
    float wallsScale = 0.5f;
    String qmkBig, qmkPresents, qmkRight, menuBk, texGameCompleted, texHelp;
    String groundTex, godraysTex;
    String iconNames[HUD_NAMED_ICONS];
    String texOystress, texEvil;
    int menuSelectTimeout = 800;
    uint32_t menuSelectedClr = 0xff00ff00u;
    uint32_t menuUnselectedClr = 0xff707070u;
    uint32_t menuAmbientClr = 0xff404040u;

    GameSettings();
    // Reads the attributes of the document's "settings" element; without
    // the element nothing changes. An empty attribute, a non-finite float
    // or a colour that does not convert ("%x") keeps the value.
    void ReadDocument(XmlDocument* document);
    // The file through the virtual file system; false when nothing was
    // read: silently when there is no such file, with one log line naming
    // the file and the parser's error when it does not parse.
    bool ReadFile(const char* path);
    void ReadElement(XmlNode& node);
};

// One HUD flash: start (frame timer ms) and colour.
struct HudFlash
{
    uint32_t start = 0;
    uint32_t colour = 0;
};

class Game : public Application, public ActionTarget, public WorldSink, public LevelTextureLoader
{
public:
    Game();
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // ---- Application
    void OnCommand(int id, const CommandArgs& args) override;
    bool OnInit() override;
    void OnShutdown() override;
    void Render() override;
    void Update() override;
    void OnPollInput() override;
    bool RunLauncher() override;
    void SetMusicVolume(int volume) override;
    void SetSoundVolume(int volume) override;
    int OnEvent(const Event* e) override;
    bool OnFocusLost() override;
    bool OnFocusGained() override;
    bool GetCursor(Cursor* out) override;
    int OnMessage(const Event* e) override;

    // ---- settings, levels
    void ApplySettings(const GameSettings& settings);
    // A picture by name (flags 2); -1 for an empty name or a failed load.
    TextureHandle LoadPicture(const String& name);
    void CreateLevelBuffers();
    // The rules of GAME_RULES_FILE into the world; false (logged) when the
    // file cannot be read or holds no difficulty: no level starts then.
    bool LoadRules();
    // The hero and the spawner of a level about to load (the hero joins the
    // actor list).
    void CreatePlayActors();
    bool CleanLevel();
    bool LoadLevelFile(const String& file);

    // ---- frame
    bool UpdateFrame(int dt);  // Update's work for a clamped dt
    void UpdateCamera(int dt);
    void UpdateFreeCamera(int dt);
    void UpdatePlayControls(int dt);
    void TickActors(int dt);
    void UpdateLifetimes(int dt);
    // Every effect's own update.
    void UpdateEffects(int dt);
    // A pending level end: the effects update, fade and leave while every
    // actor, its time to live included, stands still.
    void UpdateEffectsOnly(int dt);
    void DrawFrame();
    void DrawScene();
    void ApplyCameraShake();
    // The shake's tilt about the level centre on the floor plane; false
    // (out unchanged) while no shake runs.
    bool CameraShakeMatrix(Matrix4* out) const;
    void WrapCameraAngles();
    void AddActor(Actor* actor);
    void AddEffect(Effect* effect);
    // The view of the current mode and frame (step 1 of Render).
    void ComputeView(Matrix4* view);
    // Texture stages 0 and 1 unbound, their operations preset.
    void PresetStages();
    // The 3-D sound listener from the device's eye and view axes.
    void UpdateListener();
    // The listener at eye, facing front with top up, after a frame of
    // frameMs (unclamped); its velocity in units per second, 0 on the first
    // call and for a frame of 0 ms.
    void MoveListener(const Vector3& eye, const Vector3& front, const Vector3& top, int frameMs);
    void SetListener(const Vector3& pos, const Vector3& velocity, const Vector3& front, const Vector3& top);
    // The hero's item-effect state (0 without a hero) and fire request.
    int HeroState() const;
    bool HeroFireHeld() const;
    // The hero's control step with this frame's request (x wins over z).
    void StepHero(int x, int z, bool fire);
    // The projection of the Game's camera (near 20, far 7000).
    void ComputeProjection(Matrix4* projection) const;

    // ---- ActionTarget: the action handlers
    int CurrentMode() const override { return m_mode; }
    int OnModeAction(int action, int state, intptr_t p1, intptr_t p2) override;
    int OnMenuAction(int action, int state, intptr_t p1, intptr_t p2) override;
    int OnMouseLook(int action, int state, intptr_t p1, intptr_t p2) override;

    // ---- key bindings and action states: Actions() (game_controls)
    // The play-key variables on the console, or the default bindings
    // without one.
    void RegisterKeyVars();
    // Saves the console's configuration now (config.cfg); false after one
    // log line from the console.
    bool SaveConfig();

    // ---- hiscores (HiscoreTable(), game_controls) and passwords
    void RegisterHiscores();
    // The level a password starts, or -1 (nothing posted).
    int CheckPassword(const char* text);

    // ---- entities (the registry on the device)
    bool LoadModels(const char* file);
    void FreeModels();
    bool BuildModelBuffers();

    // ---- world: LevelTextureLoader, and forwards
    int LoadTexture(const char* name) override;
    void ReleaseTexture(int handle) override;
    World& GetWorld() { return *m_world; }
    Actor* Hero() const { return m_world->m_hero; }
    int Score() const { return m_world->m_score; }
    int Lives() const { return m_world->m_lives; }
    void SetScore(int score) { m_world->m_score = score; }
    void SetLives(int lives) { m_world->m_lives = lives; }
    const Rules& CurrentRules() const;
    static void LevelEndThunk(void* context, int outcome);

    // ---- event effects (effects.cpp)
    void SpawnEffect(int id, const Vector3& pos, float scale) override;
    ParticleEffect* CreateParticleEffect(int id);
    LightEffect* CreateLightEffect(int id);
    // The world sink's makers (not yet added to the effect list).
    Effect* CreateParticleEffect(int id, const Vector3& pos, int timeToLive) override;
    Effect* CreateLightEffect(const Vector3& pos, float radius, uint32_t colour, bool flare, int timeToLive) override;
    Effect* CreateTextEffect(const char* text, const Vector3& pos, int timeToLive, float scale,
                             uint32_t colour) override;
    void CreateGlowTexture();
    void ReleaseGlowTexture();
    void DrawGlow(const Vector3& pos, float size, uint32_t colour);
    void DrawLensFlare(const Vector3& pos, float strength);

    // ---- level on screen: the ground geometry and its drawing, the
    // underwater effects, the decorations and the HUD on the render device
    void BuildCellTemplates(uint8_t* block);
    void MarkGroundDirty();
    void RebuildGround(bool full);
    void DrawLevel();
    void InitUnderwaterEffects();
    void ReleaseUnderwaterEffects();
    void ResetUnderwaterEffects();
    void SetCausticsProjection(int stage, float strength);
    bool IsUnderwaterLevel() const;
    void ApplyWobble();
    void DrawGodRays();
    void DrawBubbles();
    int LoadBubblesSound();
    void FreeBubblesSound();
    void BuildAntourage();
    void ReleaseAntourage();
    void DrawAntourage(int pass);
    void DrawHud();
    void FlashScore() override;
    void FlashLives(uint32_t colour) override;
    bool InPlayMode() const override { return m_mode == MODE_PLAY; }
    void FlashLivesChange(int change);
    void DrawFlash(float x, float y, int n, float spacing, uint32_t colour, uint32_t start, int duration);

    // ---- menus, music and level flow: the two menus and their drawing, the
    // level music, the run from level to level and the splash screens
    void CreateMenus();
    void DestroyMenus();
    void DrawPicture(float x, float y, float size, uint32_t colour);
    void DrawHelpPage(int page);
    // The level music and the ambient loop (valid from construction to
    // destruction).
    GameMusic& Music();
    // The stored music volume to the playing music (none before the menus).
    void ApplyMusicVolume();
    // The run from level to level: its level, base, running flag, pending
    // end and countdown (valid from construction to destruction).
    LevelFlow& Flow();
    const LevelFlow& Flow() const;
    void RunSplashScreens();
    void ShowSplash(TextureHandle picture, TextureHandle corner, int width, int height, int duration, int fade);

    // ---- state for the parts and for tests
    int Mode() const { return m_mode; }
    void SetMode(int mode) { m_mode = mode; }
    bool GameRunning() const;
    InputActions& Actions() { return m_actions; }
    Hiscores& HiscoreTable() { return m_hiscores; }
    Camera& GameCamera() { return m_camera; }
    Menu* MainMenu() const { return m_mainMenu; }
    Menu* LevelMenu() const { return m_levelMenu; }
    const GameSettings& Settings() const { return m_settings; }

    // ---- state the Game's tests look into: the view (camera record, mouse
    // look, play height and zoom, smoothing, shake, the listener's last
    // place) and what OnInit made on the device
    // 1. speed of the free camera (units per ms)
    ConsoleVariable m_camSpeed;
    // 3. camera record
    Camera m_camera;
    // 4. mouse-look increments
    float m_lookYaw = 0, m_lookPitch = 0;
    // 5. play camera height and zoom velocity
    float m_camHeight = 1200;
    float m_zoomVelocity = 0;
    // 7. ground-cell templates: the block the ground rebuild reads (and
    // refills on a full rebuild)
    uint8_t* m_cellTemplates = nullptr;
    // 13. camera shake beyond the world
    int m_shakeTime = 0;
    float m_shakeForce = 0;
    // 14. the glow texture, the menu item colours, the HUD icons and the
    // help page's first picture
    TextureHandle m_glowTexture = -1;
    uint32_t m_menuSelectedClr = 0xff00ff00u, m_menuUnselectedClr = 0xff707070u;
    TextureHandle m_hudIcons[HUD_ICON_COUNT];
    String m_texOystress;
    // 19. level-drawing buffers
    int m_groundBufferIndex = 0;
    VertexBufferHandle m_groundBuffers[2] = {-1, -1};
    VertexBufferHandle m_rockBuffer = -1;
    // The level on screen's ground and its textures.
    Ground m_ground;
    TextureHandle m_causticsTexture = -1, m_godraysTexture = -1, m_groundTexture = -1;
    // The frame's smoothed eye and target and the listener's last place.
    Vector3 m_smoothEye = {0, 0, 0}, m_smoothTarget = {0, 0, 0};
    Vector3 m_lastListener = {0, 0, 0};
    Vector3 m_listenerVelocity = {0, 0, 0};

private:
    // The Game's own parts, in its own files: the host of the menus, music,
    // level flow and splash screens, and the actors' drawing on the device.
    friend class GameMenuParts;
    friend class DeviceActorRenderer;

    // The spawner on the Game's world, canvas, sound and camera shake.
    EffectSpawner Spawner();

    // 2. bindings and action states
    InputActions m_actions;
    // 4. the free camera's movement vector
    Vector3 m_freeMove = {0, 0, 0};
    // 6. mode (the game-running flag is the level flow's)
    int m_mode = MODE_PLAY;
    // 8, 10, 13. the world: level and cell map, rules, hero, spawner, score,
    // lives, actor and effect lists
    std::unique_ptr<EntityLoader> m_entityLoader;
    std::unique_ptr<EntityRegistry> m_registry;
    std::unique_ptr<World> m_world;
    std::unique_ptr<ModelBufferTarget> m_modelBuffers;
    VertexBufferHandle m_modelVertexBuffer = -1;
    IndexBufferHandle m_modelIndexBuffer = -1;
    std::unique_ptr<ActorRenderer> m_actorRenderer;
    CrtRandom m_crt;
    // 9. whether OnInit could read the rules (no level starts without
    // them); the level flow keeps its own state (Flow())
    bool m_rulesRead = false;
    // 11. music: kept by the menu host's GameMusic (Music())
    // 12. look settings
    GameSettings m_settings;
    String m_groundTex, m_godraysTex;
    float m_causticsScale = 0.005f;
    float m_wallsScale = 0.5f;
    // 14. decorations and effects: what effects draw with and play through
    // (effecthost.cpp)
    DeviceEffectCanvas m_effectCanvas;
    BassEffectSound m_effectSound;
    std::vector<Actor*> m_antourage;
    int m_menuSelectTimeout = 800;
    uint32_t m_menuAmbientClr = 0xff404040u;
    TextureHandle m_texGameCompleted = -1, m_texHelp = -1;
    HudFlash m_livesFlash, m_scoreFlash;
    // 15. menus (made by CreateMenus) and the host that serves them, the
    // music, the level flow and the splash screens (menuhost.cpp)
    Menu* m_mainMenu = nullptr;
    Menu* m_levelMenu = nullptr;
    struct PartsDeleter
    {
        void operator()(GameMenuParts* parts) const;
    };
    std::unique_ptr<GameMenuParts, PartsDeleter> m_parts;
    // 16. pictures
    TextureHandle m_menuBk = -1, m_qmkBig = -1, m_qmkPresents = -1, m_qmkRight = -1;
    // 17. HUD icon and help picture names
    String m_hudIconNames[HUD_NAMED_ICONS];
    String m_texEvil;
    // 18. hiscore rows
    Hiscores m_hiscores;
    // 19. level-drawing index buffers
    IndexBufferHandle m_nineIndexBuffer = -1, m_quadIndexBuffer = -1;
    // 20. cursor
    Cursor m_cursor;

    // The level on screen's own state.
    // The view volume of this frame, built by DrawFrame; the level drawing
    // draws only the actors it accepts.
    Frustum m_frustum;
    bool m_groundDirty[2] = {false, false};
    int m_groundBase[2] = {0, 0};
    TextureHandle m_bubbleTexture = -1;
    bool m_bubbleTextureTried = false;
    // The decorations' backdrop under the level.
    VertexBufferHandle m_backdropVertices = -1;
    IndexBufferHandle m_backdropIndices = -1;
    int m_backdropIndexCount = 0;
    uint32_t m_bubblesSample = 0;

    // The frame's own state.
    bool m_smoothStarted = false;
    bool m_listenerPlaced = false;
    int m_lastFire = 0;
    int m_framesDrawn = 0;
    // Text of the last "level" command and of "-map" (live for the run).
    String m_levelCommandArg;
    String m_mapBase;
    bool m_mapGiven = false;
};
