// SpawnEffect over a registry with real particle templates, recording
// canvas and sound: the entity-bound parts, the special ids (bubbles,
// pickup texts, camera shakes) and sndVolume.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "effects_fixture.h"
#include "enginecore.h"
#include "world.h"

namespace {

// Feeds effect ids to the spawner and checks what comes out in three places: effects waiting in
// the world, lines in the recording sound, and the two shake variables it writes by reference. A
// small entity document decides which parts an id has, so one id may yield particles, a light and
// a sound together, or nothing. Spawned effects must join the world's list before they can be
// inspected. Those returned by the create and make calls are not in the world, and the test
// deletes them.
class Spawning : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallGameXml();
        // The registry needs a readable file, but the loader double ignores the bytes, so any
        // content will do.
        WriteTextFile("fx_effects_test.wav", "wave");
        Held<XmlDocument> document(ParseText(
            "<entities>"
            "<entity class=\"PSystem\" id=\"bubbles\" file=\"ok_bubbles.ps\"/>"
            "<entity class=\"Light\" id=\"bubbles\" radius=\"300\" ttl=\"700\" color=\"ff00ff80\" flare=\"1\"/>"
            "<entity class=\"Sound\" id=\"bubbles\" file=\"fx_effects_test.wav\" threeD=\"1\"/>"
            "<entity class=\"PSystem\" id=\"bubbles0\" file=\"ok_column.ps\"/>"
            "<entity class=\"Sound\" id=\"bagBreak\" file=\"fx_effects_test.wav\"/>"
            "<entity class=\"PSystem\" id=\"shakeMajor\" file=\"ok_dust.ps\"/>"
            "<entity class=\"Light\" id=\"muzzleFlash\"/>"
            "</entities>"));
        ASSERT_TRUE(registry.LoadDocument(document.get()));
        // The spawner was built earlier with a reference to this world, so it still finds the
        // registry set here.
        world.m_services.registry = &registry;
        Rules& rules = world.m_level.m_rules;
        rules.fxTimeOut = 1200;
        rules.cameraShakeTout = 800;
        rules.cameraShakeForce = 6;
        engineCore.sndVolume.Set("37");
    }
    void TearDown() override
    {
        // Effects go first: particle effects point to templates that FreeModels deletes.
        world.FreeActors();
        registry.FreeModels();
        remove("fx_effects_test.wav");
    }
    // The effects the spawn made, once they have joined the list.
    std::vector<Effect*> Joined()
    {
        world.UpdateLifetimes(0);
        return world.m_effects;
    }
    // Works only for ids with a PSystem entity; otherwise the lookup gives null and this would
    // follow it.
    PSystem* Template(const char* name) { return registry.Psys(EffectIdByName(name))->system; }

    // Member order matters: loader, registry, world, recorders and shake variables come before the
    // objects that point or refer to them, and are destroyed after them.
    TemplateLoader loader;
    EntityRegistry registry{&loader};
    World world{WorldServices(), 50.0f};
    RecordingCanvas canvas;
    RecordingSound sound;
    int shakeTime = 0;
    float shakeForce = 0.0f;
    EffectSpawner spawner{world, &canvas, &sound, shakeTime, shakeForce};
};

}  // namespace

TEST_F(Spawning, BubblesMakeSevenColumnsWithTheScalePlusTheirOwnParts)
{
    Vector3 at{500, 50, 300};
    spawner.SpawnEffect(EffectIdByName("bubbles"), at, 3.0f);
    std::vector<Effect*> effects = Joined();
    ASSERT_EQ(9u, effects.size());
    // Shifts in x and y; z stays the same. They are not multiplied by the scale: at scale 3 the
    // second column still stands at 500 + 50 = 550.
    const float offsets[7][2] = {{0, 0}, {50, 0}, {-50, 0}, {50, 50}, {50, -50}, {-50, 50}, {-50, -50}};
    for (int i = 0; i < 7; ++i) {
        ParticleEffect* column = dynamic_cast<ParticleEffect*>(effects[i]);
        ASSERT_NE(nullptr, column) << i;
        EXPECT_EQ(Template("bubbles0"), column->System());
        EXPECT_FLOAT_EQ(3.0f, column->m_scale);
        EXPECT_EQ(1200, column->m_timeToLive);
        EXPECT_FLOAT_EQ(at.x + offsets[i][0], column->m_pos.x) << i;
        EXPECT_FLOAT_EQ(at.y + offsets[i][1], column->m_pos.y) << i;
        EXPECT_FLOAT_EQ(at.z, column->m_pos.z);
    }
    // The id's own parts follow the seven columns: its particles at 7 and its light at 8. With the
    // sound, which makes no effect, that explains the 9.
    ParticleEffect* own = dynamic_cast<ParticleEffect*>(effects[7]);
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(Template("bubbles"), own->System());
    EXPECT_FLOAT_EQ(3.0f, own->m_scale);
    LightEffect* light = dynamic_cast<LightEffect*>(effects[8]);
    ASSERT_NE(nullptr, light);
    EXPECT_EQ(700, light->m_timeToLive);  // the entity's, not fxTimeOut
    // The scale of 3 is stored on the light, but its radius stays the entity's 300.
    EXPECT_FLOAT_EQ(300.0f, light->m_radius);
    EXPECT_EQ(0xff00ff80u, light->m_colour);
    EXPECT_TRUE(light->m_flare);
    EXPECT_FLOAT_EQ(3.0f, light->m_scale);
    EXPECT_FLOAT_EQ(500.0f, light->m_pos.x);
    // Taken from the registry because the number depends on loading order. threeD="1" leads to the
    // positional play at the spawn point.
    uint32_t sample = registry.Sound(EffectIdByName("bubbles"))->sample;
    EXPECT_EQ((std::vector<std::string>{"play3d " + std::to_string(sample) + " at 500,50,300 volume=37"}), sound.calls);
    EXPECT_EQ(0, shakeTime);
}

TEST_F(Spawning, PickupsShowTheirTexts)
{
    const std::map<std::string, std::string> texts = {
        {"lifeEaten", "+Life"},      {"freezeEaten", "Freeze"},
        {"speedupEaten", "Haste"},   {"invulnerabilityEaten", "Invulnerable"},
        {"overwhelmEaten", "Angry"}, {"fastreloadEaten", "Reload"},
    };
    for (const auto& entry : texts) {
        spawner.SpawnEffect(EffectIdByName(entry.first.c_str()), Vector3{1, 2, 3}, 2.0f);
        std::vector<Effect*> effects = Joined();
        ASSERT_EQ(1u, effects.size()) << entry.first;
        TextEffect* text = dynamic_cast<TextEffect*>(effects[0]);
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(entry.second, text->m_text.text());
        EXPECT_EQ(1200, text->m_timeToLive);
        // One value drives the rise and fade, the other the removal. Being equal, they let the
        // text turn transparent just when it is removed.
        EXPECT_EQ(1200, text->m_timeOut);
        EXPECT_FLOAT_EQ(2.0f, text->m_scale);
        EXPECT_FLOAT_EQ(3.0f, text->m_pos.z);
        // Empties the list so the next pickup again finds exactly one effect.
        world.FreeActors();
    }
    // Goes through the whole id range, so an id that gains a text without an entry in the map
    // fails here.
    for (int id = 0; id < EFFECT_COUNT; ++id)
        if (!texts.count(EffectName(id))) {
            EXPECT_EQ(nullptr, EffectSpawner::SpecialText(id)) << id;
        }
    EXPECT_TRUE(sound.calls.empty());
}

TEST_F(Spawning, BagsShakeAtFullForceAndShakeMinorAtHalf)
{
    Vector3 at{250, 50, 150};
    // Half of the rules' force: 6 * 0.5 = 3, for 800 ms. The document has no entity for this id,
    // so no effect joins.
    spawner.SpawnEffect(EffectIdByName("shakeMinor"), at, 1.0f);
    EXPECT_EQ(800, shakeTime);
    EXPECT_FLOAT_EQ(3.0f, shakeForce);
    EXPECT_TRUE(Joined().empty());
    shakeTime = 120;  // a new shake restarts the time
    // The scale of 0.25 reaches neither the force, which is the full 6, nor the dust, which is
    // spawned at 1.
    spawner.SpawnEffect(EffectIdByName("bagBreak"), at, 0.25f);
    EXPECT_EQ(800, shakeTime);
    EXPECT_FLOAT_EQ(6.0f, shakeForce);
    std::vector<Effect*> effects = Joined();  // shakeMajor's dust at scale 1
    ASSERT_EQ(1u, effects.size());
    ParticleEffect* dust = dynamic_cast<ParticleEffect*>(effects[0]);
    ASSERT_NE(nullptr, dust);
    EXPECT_EQ(Template("shakeMajor"), dust->System());
    EXPECT_FLOAT_EQ(1.0f, dust->m_scale);
    uint32_t sample = registry.Sound(EffectIdByName("bagBreak"))->sample;
    // This Sound entity has no threeD attribute, so the play is plain and carries no position.
    EXPECT_EQ((std::vector<std::string>{"play " + std::to_string(sample) + " volume=37"}), sound.calls);
    world.FreeActors();
    shakeTime = 5;
    // No entity here either: the shake belongs to the id itself and starts without particles or
    // sound.
    spawner.SpawnEffect(EffectIdByName("bagDrop"), at, 1.0f);
    EXPECT_EQ(800, shakeTime);
    EXPECT_FLOAT_EQ(6.0f, shakeForce);
}

TEST_F(Spawning, SoundsTakeTheVolumeOfTheMomentAndBareIdsMakeNothing)
{
    // Changed after the spawner was built; the next play must carry 90 and not the 37 from SetUp,
    // so the volume is read at each spawn.
    engineCore.sndVolume.Set("90");
    spawner.SpawnEffect(EffectIdByName("bagBreak"), Vector3{0, 0, 0}, 1.0f);
    ASSERT_EQ(1u, sound.calls.size());
    EXPECT_NE(std::string::npos, sound.calls[0].find("volume=90"));
    world.FreeActors();
    sound.calls.clear();
    for (const char* name : {"cellEaten", "levelStart", "diamond"})
        spawner.SpawnEffect(EffectIdByName(name), Vector3{0, 0, 0}, 1.0f);
    // One below the first id and one past the last: both are ignored instead of being looked up.
    spawner.SpawnEffect(-1, Vector3{0, 0, 0}, 1.0f);
    spawner.SpawnEffect(EFFECT_COUNT, Vector3{0, 0, 0}, 1.0f);
    EXPECT_TRUE(Joined().empty());
    EXPECT_TRUE(sound.calls.empty());
    // Without a sound player the sound part is skipped and the rest still runs.
    EffectSpawner silent{world, &canvas, nullptr, shakeTime, shakeForce};
    silent.SpawnEffect(EffectIdByName("bagBreak"), Vector3{0, 0, 0}, 1.0f);
    EXPECT_EQ(1u, Joined().size());  // the shake's dust, without a sound
}

TEST_F(Spawning, CreateOperationsForActors)
{
    // Made with scale 1 and no time limit (-1), and not added to the world, hence the delete
    // below.
    ParticleEffect* trail = spawner.CreateParticleEffect(EffectIdByName("bubbles0"));
    ASSERT_NE(nullptr, trail);
    EXPECT_FLOAT_EQ(1.0f, trail->m_scale);
    EXPECT_EQ(-1, trail->m_timeToLive);
    delete trail;
    // The id exists but has only a Light entity, so there is no template to build on; an invalid
    // id gives null in the same way.
    EXPECT_EQ(nullptr, spawner.CreateParticleEffect(EffectIdByName("muzzleFlash")));
    EXPECT_EQ(nullptr, spawner.CreateParticleEffect(-1));
    LightEffect* flash = spawner.CreateLightEffect(EffectIdByName("muzzleFlash"));
    ASSERT_NE(nullptr, flash);  // the entity's defaults
    // Without a ttl attribute the time is 0 and not -1, so a world would drop this light at its
    // next count unless the caller sets a time.
    EXPECT_EQ(0, flash->m_timeToLive);
    EXPECT_FLOAT_EQ(500.0f, flash->m_radius);
    EXPECT_EQ(0xffffffffu, flash->m_colour);
    EXPECT_FALSE(flash->m_flare);
    delete flash;
    EXPECT_EQ(nullptr, spawner.CreateLightEffect(EffectIdByName("bubbles0")));
    World bare{WorldServices(), 0.0f};  // no registry: nothing to make
    EffectSpawner none{bare, &canvas, &sound, shakeTime, shakeForce};
    EXPECT_EQ(nullptr, none.CreateLightEffect(EffectIdByName("bubbles")));
    none.SpawnEffect(EffectIdByName("bubbles"), Vector3{0, 0, 0}, 1.0f);
    bare.UpdateLifetimes(0);
    EXPECT_TRUE(bare.m_effects.empty());
}

TEST_F(Spawning, TheSinksMakersForActors)
{
    // Unlike the create call, this one also takes a position and a time to live. It still needs a
    // PSystem entity and gives null without one.
    ParticleEffect* flyby = spawner.MakeParticleEffect(EffectIdByName("bubbles0"), Vector3{1, 2, 3}, -1);
    ASSERT_NE(nullptr, flyby);
    EXPECT_EQ(-1, flyby->m_timeToLive);
    EXPECT_FLOAT_EQ(2.0f, flyby->m_pos.y);
    EXPECT_FLOAT_EQ(1.0f, flyby->m_scale);
    delete flyby;
    EXPECT_EQ(nullptr, spawner.MakeParticleEffect(EffectIdByName("muzzleFlash"), Vector3{0, 0, 0}, 10));
    // Built from the arguments alone, without any entity id, so there is no lookup that could
    // fail.
    LightEffect* light = spawner.MakeLightEffect(Vector3{4, 5, 6}, 100.0f, 0xff00ff00u, true, 750);
    EXPECT_EQ(750, light->m_timeToLive);
    EXPECT_FLOAT_EQ(100.0f, light->m_radius);
    EXPECT_EQ(0xff00ff00u, light->m_colour);
    EXPECT_TRUE(light->m_flare);
    EXPECT_FLOAT_EQ(6.0f, light->m_pos.z);
    delete light;
    TextEffect* text = spawner.MakeTextEffect("250", Vector3{7, 8, 9}, 1200, 1.0f, 0x80ff8000u);
    EXPECT_EQ(1200, text->m_timeOut);
    EXPECT_EQ(1200, text->m_timeToLive);
    text->Draw();
    ASSERT_EQ(2u, canvas.calls.size());
    // Drawn at age 0, the text is opaque: the age sets the alpha, and the 0x80 given in the colour
    // is replaced by ff. The first recorded call is the projection.
    EXPECT_NE(std::string::npos, canvas.calls[1].find("colour=ffff8000 shadow=ff111111")) << canvas.calls[1];
    delete text;
}
