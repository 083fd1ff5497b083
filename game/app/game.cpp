// The Game object: construction, start-up and shutdown, messages, commands,
// volumes and the level helpers.
#include "game.h"

#include <math.h>
#include <algorithm>
#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "console.h"
#include "coreservices.h"
#include "enginecore.h"
#include "entityloader.h"
#include "filestreamQMK.h"
#include "gamesound.h"
#include "gamelog.h"
#include "inputmodule.h"
#include "launcher.h"
#include "levelflow.h"
#include "actordraw.h"
#include "menu.h"
#include "registry.h"
#include "xml.h"

namespace {

// The order is shared with ICON_KEYS, and OnInit loads the names into m_hudIcons by the same
// index. An entry moved here has to move in ICON_KEYS and in the HUD's icon order too.
const char* const DEFAULT_ICON_NAMES[HUD_NAMED_ICONS] = {
    "data\\2d\\speedup.bmp",
    "data\\2d\\snowstar.bmp",
    "data\\2d\\invulnerability.bmp",
    "data\\2d\\over.bmp",
    "data\\2d\\reload.bmp",
    "",
    "",
};
// Entry i is the attribute that replaces default name i: index 4, "texReloadName", goes with
// reload.bmp.
const char* const ICON_KEYS[HUD_NAMED_ICONS] = {
    "texSpeedupName", "texSnowstarName", "texInvulnerabilityName", "texOverwhelmName",
    "texReloadName",  "texLifeName",     "texTeleportName",
};


// A float attribute: atof of a non-empty value; a non-finite result keeps
// the old value.
void ReadFloat(XmlNode& node, const char* name, float& out)
{
    const char* value = node.Attribute(name);
    if (!value || !*value)
        return;
    // The run time's atof may or may not read "nan" and "inf": neither is
    // taken, nor a number beyond the float range.
    const char* p = value;
    // Blanks and signs are skipped for the word test only, so that "-inf" and " +nan" are caught;
    // atof still gets the whole value with its sign.
    while (*p == ' ' || *p == '\t' || *p == '+' || *p == '-')
        ++p;
    if (_strnicmp(p, "nan", 3) == 0 || _strnicmp(p, "inf", 3) == 0)
        return;
    // "2.5" gives 2.5. "1e39" is finite as a double but above 3.4e38, so the old value stays. Text
    // that does not start with a number makes atof return 0, and that is stored.
    double v = atof(value);
    if (isfinite(v) && fabs(v) <= 3.4e38)
        out = (float)v;
}

void ReadText(XmlNode& node, const char* name, String& out)
{
    // A missing or empty attribute leaves the text as it was, so a settings file need only list
    // what differs from the defaults.
    const char* value = node.Attribute(name);
    if (value && *value)
        out = value;
}

void ReadColour(XmlNode& node, const char* name, uint32_t& out)
{
    const char* value = node.Attribute(name);
    unsigned colour;
    // %x takes hexadecimal digits with or without a 0x prefix: "ff8000" and "0xff8000" both store
    // 0xFF8000. When nothing converts, the old colour stays.
    if (value && *value && sscanf(value, "%x", &colour) == 1)
        out = colour;
}

// The shared model buffers on the render device (position, normal, one
// texture coordinate set; 16-bit indices).
class DeviceModelBuffers : public ModelBufferTarget
{
public:
    explicit DeviceModelBuffers(RenderDevice* device) : m_device(device) {}
    bool Create(unsigned vertices, unsigned indices) override
    {
        // A null device fails here before anything is made. If the index buffer fails, the vertex
        // buffer may already exist; Release copes with that because it tests each handle by
        // itself.
        return m_device && m_device->CreateVertexBuffer(&m_vb, VF_XYZ_NORMAL_TEX1, (int)vertices, 0) &&
               m_device->CreateIndexBuffer(&m_ib, (int)indices, false);
    }
    // The lock and unlock calls use the device without a test, so they rely on a Create that
    // succeeded.
    void* LockVertices() override { return m_device->LockVertexBuffer(&m_vb, 0, 0, 0); }
    uint16_t* LockIndices() override { return static_cast<uint16_t*>(m_device->LockIndexBuffer(&m_ib, 0, 0, 0)); }
    void Unlock() override
    {
        m_device->UnlockVertexBuffer(&m_vb);
        m_device->UnlockIndexBuffer(&m_ib);
    }
    // No destructor frees the buffers: the owner has to call Release before dropping the object,
    // as BuildModelBuffers and OnShutdown do. Both handles end as -1, so a second call does
    // nothing.
    void Release() override
    {
        if (m_vb != -1)
            m_device->ReleaseVertexBuffer(&m_vb);
        if (m_ib != -1)
            m_device->ReleaseIndexBuffer(&m_ib);
        m_vb = m_ib = -1;
    }

    // Public because Game::BuildModelBuffers copies the handles out after the build; -1 stands for
    // no buffer.
    VertexBufferHandle m_vb = -1;
    IndexBufferHandle m_ib = -1;

private:
    RenderDevice* m_device;
};

}  // namespace

GameSettings::GameSettings()
{
    for (int i = 0; i < HUD_NAMED_ICONS; ++i)
        iconNames[i] = DEFAULT_ICON_NAMES[i];
}

void GameSettings::ReadDocument(XmlDocument* document)
{
    XmlNode* wrapper = document ? document->CreateNode(0, nullptr) : nullptr;
    if (!wrapper)
        return;
    // FirstChild works on the wrapper itself: on success the same wrapper is read as the settings
    // element. There is no early return on failure, because the wrapper has to be released either
    // way.
    if (document->FirstChild(wrapper, "settings"))
        ReadElement(*wrapper);
    wrapper->Release();
}

// Each read leaves its field alone when the attribute is missing or empty, so the element is laid
// over whatever values the object already holds.
void GameSettings::ReadElement(XmlNode& node)
{
    ReadFloat(node, "causticsScale", causticsScale);
    ReadFloat(node, "wallsScale", wallsScale);
    ReadText(node, "qmkBig", qmkBig);
    ReadText(node, "qmkPresents", qmkPresents);
    ReadText(node, "qmkRight", qmkRight);
    ReadText(node, "menuBk", menuBk);
    ReadText(node, "groundTex", groundTex);
    ReadText(node, "godraysTex", godraysTex);
    for (int i = 0; i < HUD_NAMED_ICONS; ++i)
        ReadText(node, ICON_KEYS[i], iconNames[i]);
    ReadText(node, "texOystress", texOystress);
    ReadText(node, "texEvil", texEvil);
    const char* timeout = node.Attribute("menuSelectTimeout");
    if (timeout && *timeout)
        menuSelectTimeout = atoi(timeout);
    ReadColour(node, "menuSelectedClr", menuSelectedClr);
    ReadColour(node, "menuUnselectedClr", menuUnselectedClr);
    ReadColour(node, "menuAmbientClr", menuAmbientClr);
    ReadText(node, "texGameCompleted", texGameCompleted);
    ReadText(node, "texHelp", texHelp);
}

// False means that the file did not open, no XML document could be made, or the load left an error
// text. In these cases the fields keep their values, since ReadDocument runs only after a load
// without error.
bool GameSettings::ReadFile(const char* path)
{
    FileStream stream;
    if (!stream.Open(path, OPEN_READ))
        return false;
    XmlDocument* document = coreServices->CreateXmlDocument ? coreServices->CreateXmlDocument() : nullptr;
    if (!document)
        return false;
    document->Load(stream);
    stream.Close();
    const char* error = document->ErrorText();
    if (error)
        GameLog("Cannot read %s (%s): the default settings stay", path, error);
    else
        ReadDocument(document);
    // The log line has used the error text by now. After the release the pointer is only compared
    // with null, not read.
    document->Release();
    return !error;
}

bool ParseMapArgument(const char* commandLine, String& base)
{
    // "-map cave -console" gives the base "cave". A command line that ends in "-map" gives an
    // empty base and still returns true, so the result tells that the switch is there, not that a
    // name follows.
    const char* found = commandLine ? strstr(commandLine, "-map") : nullptr;
    if (!found)
        return false;
    const char* start = found + 4;
    // One separating character, then the name up to the next blank.
    if (*start)
        ++start;
    const char* end = start;
    while (*end && *end != ' ')
        ++end;
    base = String(std::string(start, end - start).c_str());
    return true;
}

Game::Game() : m_camSpeed("camSpeed", "1", CVAR_FLOAT), m_actions(*this)
{
    for (TextureHandle& icon : m_hudIcons)
        icon = -1;
    // The registry is made before the world because the services carry its raw pointer. This one
    // has no entity loader; OnInit replaces it once there is a device.
    m_registry.reset(new EntityRegistry(nullptr));
    WorldServices services;
    services.timer = GetTimer();
    services.crt = &m_crt;
    services.sink = this;
    services.textures = this;
    services.registry = m_registry.get();
    // The world reports the end of a level through a plain function pointer, so the Game travels
    // along as the context and LevelEndThunk casts it back.
    services.levelEnd = &Game::LevelEndThunk;
    services.levelEndContext = this;
    // The floor height is 100 times the walls scale: a scale of 1.5 gives 150. ApplySettings
    // computes it again when the settings change the scale.
    m_world.reset(new World(services, m_wallsScale * 100.0f));
    m_actions.ClearBindings();
    // The templates live in the block; the ground rebuild reads them there.
    m_cellTemplates = new uint8_t[CELL_TEMPLATE_BYTES]();
    static_assert(alignof(CellTemplates) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "the block is aligned for the templates");
    // The placement new makes the CellTemplates object inside the byte block. The ground only gets
    // a pointer to it; the Game keeps the block and frees it.
    m_ground.UseTemplateBlock(new (m_cellTemplates) CellTemplates);
    // This reads the level's width and height, so the world has to exist by now.
    BuildCellTemplates(m_cellTemplates);
    CreateMenus();
}

Game::~Game()
{
    // The console outlives the Game: the camera speed leaves its list (the
    // hiscores and key variables leave with their owners).
    if (engineCore.consolePtr)
        engineCore.consolePtr->UnregisterVariable(&m_camSpeed);
    DestroyMenus();
    // The actors release their animation states through the renderer.
    m_world->FreeActors();
    // The world goes before the renderer and the registry because its services hold raw pointers
    // to both; the registry goes before the loader it was built with.
    m_world.reset();
    m_actorRenderer.reset();
    m_registry.reset();
    m_entityLoader.reset();
    // The ground lets go of the block before it is freed. The block is deleted as the byte array
    // it was allocated as.
    m_ground.UseTemplateBlock(nullptr);
    delete[] m_cellTemplates;
}

bool Game::RunLauncher()
{
    m_actions.ClearBindings();
    RegisterKeyVars();
    RegisterHiscores();
    // The leading :: picks the free function, which the member of the same name hides here.
    return ::RunLauncher(engineCore, GetWorkDir().c_str());
}

void Game::ApplySettings(const GameSettings& settings)
{
    m_settings = settings;
    m_causticsScale = settings.causticsScale;
    m_wallsScale = settings.wallsScale;
    // The world was built with the earlier scale, so its floor has to follow the new one.
    m_world->m_floorHeight = m_wallsScale * 100.0f;
    m_groundTex = settings.groundTex;
    m_godraysTex = settings.godraysTex;
    for (int i = 0; i < HUD_NAMED_ICONS; ++i)
        m_hudIconNames[i] = settings.iconNames[i];
    m_texOystress = settings.texOystress;
    m_texEvil = settings.texEvil;
    m_menuSelectTimeout = settings.menuSelectTimeout;
    m_menuSelectedClr = settings.menuSelectedClr;
    m_menuUnselectedClr = settings.menuUnselectedClr;
    m_menuAmbientClr = settings.menuAmbientClr;
    // The pictures load at once, so the device has to be set before this call; without one these
    // handles are all -1.
    m_qmkBig = LoadPicture(settings.qmkBig);
    m_qmkPresents = LoadPicture(settings.qmkPresents);
    m_qmkRight = LoadPicture(settings.qmkRight);
    m_menuBk = LoadPicture(settings.menuBk);
    m_texGameCompleted = LoadPicture(settings.texGameCompleted);
    m_texHelp = LoadPicture(settings.texHelp);
}

TextureHandle Game::LoadPicture(const String& name)
{
    // The result is -1 for a missing device, an empty name or a failed load. The handle is set
    // again after a failure, so the caller does not see what the load may have left in it.
    TextureHandle handle = -1;
    if (m_device && name.length() > 0 && !m_device->LoadTexture(&handle, name, 2))
        handle = -1;
    return handle;
}

bool Game::OnInit()
{
    // 1, 2: bindings, the "level" command and camSpeed.
    m_actions.ClearBindings();
    RegisterKeyVars();
    Console* console = engineCore.consolePtr;
    if (console) {
        console->RegisterCommand("level", COMMAND_LEVEL, this);
        console->RegisterVariable(&m_camSpeed);
    }
    // 3, 4: defaults and data\settings.xml.
    GameSettings settings;
    // The result is not needed: after a failed read the object still holds its defaults, and those
    // are applied.
    settings.ReadFile("data\\settings.xml");
    ApplySettings(settings);
    LogStartupPhase("settings and pictures");
    // 5, 6: entities and rules.
    if (m_device) {
        m_entityLoader.reset(new DeviceEntityLoader(m_device));
        std::unique_ptr<EntityRegistry> registry(new EntityRegistry(m_entityLoader.get()));
        // The world is pointed at the new registry before the move below destroys the old one, so
        // its services do not hold a dead pointer in between.
        m_world->m_services.registry = registry.get();
        m_registry = std::move(registry);
        m_actorRenderer.reset(NewDeviceActorRenderer(*this));
        m_world->m_services.renderer = m_actorRenderer.get();
    }
    // Models, sounds, particles and lights all load into the registry set just above, so the swap
    // has to come first. The shared model buffers are built after the last of these files.
    LoadModels("data\\models.xml");
    LogStartupPhase("models");
    LoadModels("data\\sounds.xml");
    LogStartupPhase("sounds");
    LoadModels("data\\ps.xml");
    LogStartupPhase("particles");
    LoadModels("data\\lights.xml");
    BuildModelBuffers();
    m_rulesRead = LoadRules();
    // 7, 8: the level-drawing buffers and the cell templates.
    CreateLevelBuffers();
    BuildCellTemplates(m_cellTemplates);
    LogStartupPhase("lights, rules and buffers");
    // 9, 10: the main menu over the menu level; glow and underwater.
    OnModeAction(ACTION_MENU, 1, 0, 0);
    LogStartupPhase("menu level and music");
    CreateGlowTexture();
    InitUnderwaterEffects();
    // 11: the command line.
    m_mapGiven = ParseMapArgument(CommandLine().text(), m_mapBase);
    if (m_mapGiven)
        PostEvent(MSG_NEW_GAME, (intptr_t)m_mapBase.text(), 0);
    AllowConsole(strstr(CommandLine().text(), "-console") != nullptr);
    // 12: 3-D sound.
    GameSound::Set3DFactors(0.1f, 1.0f, 1.0f);
    // 13, 14: HUD icons (the eighth stays -1) and hiscores.
    for (int i = 0; i < HUD_NAMED_ICONS; ++i)
        m_hudIcons[i] = LoadPicture(m_hudIconNames[i]);
    RegisterHiscores();
    LogStartupPhase("effects and icons");
    // 15, 16: splash screens, then a clean input state.
    if (!m_mapGiven) {
        RunSplashScreens();
        LogStartupPhase("splash screens");
    }
    // The loop counts through the enum, so the actions from ACTION_UP to ACTION_ENTER have to stay
    // consecutive.
    for (int action = ACTION_UP; action <= ACTION_ENTER; ++action)
        m_actions.ClearActionState(action);
    if (m_input)
        m_input->ClearKeyEvents();
    return true;
}

bool Game::LoadRules()
{
    if (!Rules::Load(m_world->m_rules, GAME_RULES_FILE, m_world->m_itemRuleRandom))
        return false;
    // A load can succeed and still leave the list empty, so that is tested apart: true means at
    // least one difficulty is there.
    if (m_world->m_rules.empty()) {
        GameLog("%s holds no difficulty", GAME_RULES_FILE);
        return false;
    }
    return true;
}

void Game::CreateLevelBuffers()
{
    m_groundBufferIndex = 0;
    if (!m_device)
        return;
    m_device->CreateVertexBuffer(&m_rockBuffer, VF_XYZ_DIFFUSE_TEX2, ROCK_VERTEX_COUNT, 0);
    m_device->CreateVertexBuffer(&m_groundBuffers[0], VF_XYZ_DIFFUSE_TEX2, GROUND_VERTEX_COUNT, 0);
    m_device->CreateVertexBuffer(&m_groundBuffers[1], VF_XYZ_DIFFUSE_TEX2, GROUND_VERTEX_COUNT, 0);
    m_device->CreateIndexBuffer(&m_nineIndexBuffer, NINE_INDEX_COUNT, false);
    m_device->CreateIndexBuffer(&m_quadIndexBuffer, QUAD_INDEX_COUNT, false);
    if (m_nineIndexBuffer != -1) {
        // A lock that returns null skips the fill and the unlock together, so each unlock follows
        // a lock that worked.
        if (uint16_t* out = static_cast<uint16_t*>(m_device->LockIndexBuffer(&m_nineIndexBuffer, 0, 0, 0))) {
            BuildStripIndices(out, 2, GROUND_WALL_PATCHES);
            m_device->UnlockIndexBuffer(&m_nineIndexBuffer);
        }
    }
    if (m_quadIndexBuffer != -1) {
        if (uint16_t* out = static_cast<uint16_t*>(m_device->LockIndexBuffer(&m_quadIndexBuffer, 0, 0, 0))) {
            BuildStripIndices(out, 1, GROUND_QUAD_PATCHES);
            m_device->UnlockIndexBuffer(&m_quadIndexBuffer);
        }
    }
}

void Game::OnShutdown()
{
    if (m_device) {
        if (m_rockBuffer != -1)
            m_device->ReleaseVertexBuffer(&m_rockBuffer);
        for (VertexBufferHandle& vb : m_groundBuffers)
            if (vb != -1)
                m_device->ReleaseVertexBuffer(&vb);
        if (m_nineIndexBuffer != -1)
            m_device->ReleaseIndexBuffer(&m_nineIndexBuffer);
        if (m_quadIndexBuffer != -1)
            m_device->ReleaseIndexBuffer(&m_quadIndexBuffer);
        for (TextureHandle& icon : m_hudIcons)
            if (icon != -1)
                m_device->ReleaseTexture(&icon);
        // The pictures of the settings go with the Game too.
        for (TextureHandle* picture :
             {&m_menuBk, &m_qmkBig, &m_qmkPresents, &m_qmkRight, &m_texGameCompleted, &m_texHelp})
            if (*picture != -1)
                m_device->ReleaseTexture(picture);
    }
    // The handles are reset even without a device, so a repeated shutdown finds nothing left to
    // release.
    m_menuBk = m_qmkBig = m_qmkPresents = m_qmkRight = m_texGameCompleted = m_texHelp = -1;
    m_rockBuffer = m_groundBuffers[0] = m_groundBuffers[1] = -1;
    m_nineIndexBuffer = m_quadIndexBuffer = -1;
    for (TextureHandle& icon : m_hudIcons)
        icon = -1;
    ReleaseGlowTexture();
    ReleaseUnderwaterEffects();
    // The actors go first, then the models, then the shared buffers that were built from the
    // models.
    CleanLevel();
    FreeModels();
    if (m_modelBuffers) {
        m_modelBuffers->Release();
        m_modelBuffers.reset();
    }
    // These are copies of the handles that m_modelBuffers has just released, so they must not
    // outlive it.
    m_modelVertexBuffer = m_modelIndexBuffer = -1;
}

void Game::OnCommand(int id, const CommandArgs& args)
{
    Application::OnCommand(id, args);
    // Token 1 is the level, so "level" without an argument does nothing more here.
    if (id == COMMAND_LEVEL && args.Count() > 1) {
        // The event carries the address of this member, not the text. A second command before the
        // message is handled replaces the string, and both messages then load the later level.
        m_levelCommandArg = args.Token(1);
        PostEvent(MSG_LOAD_LEVEL, (intptr_t)&m_levelCommandArg);
    }
}

int Game::OnEvent(const Event* e)
{
    if (e->type == EVENT_VIDEO_MODE && m_device && engineCore.consolePtr) {
        Viewport viewport;
        m_device->GetViewport(&viewport);
        engineCore.consolePtr->Resize((int)viewport.width, (int)viewport.height);
    }
    // The keyboard goes to the console: keys held now send their key-up
    // there, so the play keys are let go here.
    if (e->type == EVENT_FOCUS_LOST && e->p1 != (intptr_t) static_cast<EventListener*>(this))
        m_actions.ReleaseHeld();
    return Application::OnEvent(e);
}

bool Game::OnFocusLost()
{
    m_actions.ReleaseHeld();
    return Application::OnFocusLost();
}

bool Game::OnFocusGained() { return Application::OnFocusGained(); }

bool Game::GetCursor(Cursor* out)
{
    out->Copy(m_cursor);
    return true;
}

int Game::OnMessage(const Event* e)
{
    switch (e->type) {
    case EVENT_KEY_DOWN: {
        // A held key comes again as the same key-down (the input module's
        // auto-repeat); what its first press took decides whether it acts.
        int scanCode = EventScanCode(e);
        // KeyDown tells whether the key was already down. A repeat that is to be dropped ends here
        // with 1, before the menu or the actions see it.
        bool repeat = m_actions.KeyDown(scanCode);
        if (repeat && m_actions.RepeatDropped(scanCode))
            return 1;
        MenuKeyUse use = MENU_KEY_OTHER;
        int taken = 0;
        if (m_mode == MODE_MAIN_MENU && m_mainMenu)
            taken = m_mainMenu->OnKey(EventKeyChar(e), scanCode, &use);
        // This comes after OnKey because the menu fills in the use of the key. Only the first
        // press records it; later repeats are judged by that record.
        if (!repeat)
            m_actions.FirstPress(scanCode, use == MENU_KEY_TEXT, use == MENU_KEY_CAPTURE);
        // The play actions get the key only when the menu returned 0 or was not asked.
        return taken ? taken : m_actions.DispatchInput(*e);
    }
    case EVENT_KEY_UP: m_actions.KeyUp(EventScanCode(e)); return m_actions.DispatchInput(*e);
    case EVENT_MOUSE_MOVE:
    case EVENT_MOUSE_BUTTON0:
    case EVENT_MOUSE_BUTTON1:
    case EVENT_MOUSE_BUTTON2:
    case EVENT_MOUSE_WHEEL: return m_actions.DispatchInput(*e);
    case MSG_START_PLAY:
        Flow().StartPlay();
        if (m_levelMenu && m_levelMenu->PageShown())
            m_levelMenu->ResetPageTimer();
        return 0;
    case MSG_NEW_GAME:
    case MSG_RESUME_GAME:
    case MSG_QUIT:
        // p1 is the name as a C string and p2 the level number, as posted by OnInit and
        // CheckPassword.
        if (e->type == MSG_NEW_GAME)
            Flow().StartGame(reinterpret_cast<const char*>(e->p1), (int)e->p2);
        else if (e->type == MSG_RESUME_GAME)
            Flow().ResumePlay();
        else
            PostEvent(EVENT_QUIT);
        if (m_mainMenu && m_mainMenu->PageShown())
            m_mainMenu->ResetPageTimer();
        return 0;
    case MSG_LEVEL_LOST: Flow().LevelLost(0); return 0;
    case MSG_LEVEL_COMPLETE: Flow().LevelComplete(0); return 0;
    case MSG_SHOW_MENU:
        if (m_mainMenu)
            m_mainMenu->ShowPage(GameRunning() ? 1 : 0);
        return 0;
    case MSG_LOAD_LEVEL:
        Flow().LoadNamedLevel(reinterpret_cast<const String*>(e->p1));
        return 0;
    default: return 0;
    }
}

void Game::SetMusicVolume(int volume)
{
    Application::SetMusicVolume(volume);
    ApplyMusicVolume();
}

void Game::SetSoundVolume(int volume) { Application::SetSoundVolume(volume); }

void Game::RegisterKeyVars()
{
    // Without a console there are no key variables to carry bindings, so the built-in ones are set
    // directly.
    if (engineCore.consolePtr)
        m_actions.RegisterKeyVars(*engineCore.consolePtr);
    else
        m_actions.SetDefaultBindings();
}

bool Game::SaveConfig()
{
    Console* console = engineCore.consolePtr;
    return console && console->SaveConfig(m_configPath.text());
}

void Game::RegisterHiscores()
{
    if (engineCore.consolePtr)
        m_hiscores.Register(*engineCore.consolePtr, m_configPath);
}

// An accepted password starts a new game of the level series at its level;
// otherwise nothing happens and the text stays in the menu's field.
int Game::CheckPassword(const char* text)
{
    int level = PasswordLevel(text);
    // Level 0 is a valid answer, so only a negative number means that the password was refused.
    if (level >= 0)
        PostEvent(MSG_NEW_GAME, (intptr_t)NEW_GAME_SERIES, level);
    return 0;
}

bool Game::LoadModels(const char* file) { return m_registry->LoadModels(file); }
void Game::FreeModels() { m_registry->FreeModels(); }

bool Game::BuildModelBuffers()
{
    if (!m_device)
        return false;
    // The old device buffers are released by hand, since replacing the object below would not free
    // them.
    if (m_modelBuffers)
        m_modelBuffers->Release();
    DeviceModelBuffers* buffers = new DeviceModelBuffers(m_device);
    m_modelBuffers.reset(buffers);
    bool built = m_registry->BuildModelBuffers(*buffers);
    // The handles are copied even when the build failed, so they may be -1; m_modelBuffers still
    // owns the buffers and releases them.
    m_modelVertexBuffer = buffers->m_vb;
    m_modelIndexBuffer = buffers->m_ib;
    return built;
}

int Game::LoadTexture(const char* name)
{
    TextureHandle handle = -1;
    if (!m_device || !m_device->LoadTexture(&handle, name, 2))
        return -1;
    // New textures address with wrap in U and V.
    return handle;
}

void Game::ReleaseTexture(int handle)
{
    if (m_device && handle != -1)
        m_device->ReleaseTexture(&handle);
}

const Rules& Game::CurrentRules() const { return m_world->m_level.m_rules; }
// The context is the Game that the constructor stored in levelEndContext. A nonzero outcome
// reaches FinishLevel as true.
void Game::LevelEndThunk(void* context, int outcome) { static_cast<Game*>(context)->Flow().FinishLevel(outcome != 0); }
