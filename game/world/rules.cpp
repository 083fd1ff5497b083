/*
 * Reads difficulty records from XML, writes them back and finds one by its difficulty value. Load
 * parses a file, and LoadDocument makes a record from each "difficulty" element, starting from a
 * copy of the first record, so later elements need to give only what differs. Write is the
 * counterpart and stores differences from a base record. One table ties the XML names to the
 * number members and drives reading, writing and comparing. Reading an item rule takes a number
 * from the random source, so the order of reading decides which draw a rule gets.
 */
#include "rules.h"

#include <stdint.h>
#include <stdio.h>

#include "gamelog.h"
#include "xml.h"

namespace {

// The numbers in the order Rules::Read takes them ("numPirates" right after
// "fxTimeOut", the three scores after "camRotX"); Write uses the same order.
struct NumberField
{
    const char* name;
    // A pointer to member lets one loop reach the numbers of whichever record it is given.
    int Rules::*field;
};

// The array has a fixed size, so an entry left out would leave a null name and member at its end.
const NumberField numberFields[RULES_NUMBER_COUNT] = {
    {"val", &Rules::val},
    {"goalDiamonds", &Rules::goalDiamonds},
    {"fxTimeOut", &Rules::fxTimeOut},
    {"numPirates", &Rules::numPirates},
    {"itemBlinkTimeOut", &Rules::itemBlinkTimeOut},
    {"itemBlinkFreq", &Rules::itemBlinkFreq},
    {"camMinDist", &Rules::camMinDist},
    {"camMaxDist", &Rules::camMaxDist},
    {"camDistVelMax", &Rules::camDistVelMax},
    {"camDistAccel", &Rules::camDistAccel},
    {"camRotX", &Rules::camRotX},
    {"itemDiamondScore", &Rules::itemDiamondScore},
    {"itemGoldenPileScore", &Rules::itemGoldenPileScore},
    {"itemPirateEatenScore", &Rules::itemPirateEatenScore},
    {"delverSpeed", &Rules::delverSpeed},
    {"delverTurnSpeed", &Rules::delverTurnSpeed},
    {"bulletSpeed", &Rules::bulletSpeed},
    {"delverReloadTime", &Rules::delverReloadTime},
    {"delverFastReloadFxTime", &Rules::delverFastReloadFxTime},
    {"delverFastReloadFxReload", &Rules::delverFastReloadFxReload},
    {"delverRebornFxTime", &Rules::delverRebornFxTime},
    {"delverSpeedUpFxTime", &Rules::delverSpeedUpFxTime},
    {"delverSpeedUpFxSpeed", &Rules::delverSpeedUpFxSpeed},
    {"delverFreezeFxTime", &Rules::delverFreezeFxTime},
    {"delverInvulnerabilityFxTime", &Rules::delverInvulnerabilityFxTime},
    {"delverOverwhelmFxTime", &Rules::delverOverwhelmFxTime},
    {"pirateSpeed", &Rules::pirateSpeed},
    {"pirateTurnSpeed", &Rules::pirateTurnSpeed},
    {"pirateRebornTime", &Rules::pirateRebornTime},
    {"bagPushedSpeed", &Rules::bagPushedSpeed},
    {"bagAboutToFallTime", &Rules::bagAboutToFallTime},
    {"bagStartFallSpeed", &Rules::bagStartFallSpeed},
    {"bagFallingAccel", &Rules::bagFallingAccel},
    {"bagHeightToBreak", &Rules::bagHeightToBreak},
    {"cameraShakeTout", &Rules::cameraShakeTout},
    {"cameraShakeForce", &Rules::cameraShakeForce},
    {"cameraShakePeriod", &Rules::cameraShakePeriod},
    {"scoreRisingSpeed", &Rules::scoreRisingSpeed},
};

// The times that play counts down, and the move speeds (times to cross one
// cell). A file may give any int: a countdown started from a time near
// INT_MIN would wrap into weeks, and a cell time of 0 or less never moves
// the actor (a pearl that never flies on nor dies), so these are kept at
// 0 ms and 1 ms at least.
int Rules::*const timeFields[] = {
    &Rules::fxTimeOut,
    &Rules::itemBlinkTimeOut,
    &Rules::itemBlinkFreq,
    &Rules::delverTurnSpeed,
    &Rules::delverReloadTime,
    &Rules::delverFastReloadFxTime,
    &Rules::delverFastReloadFxReload,
    &Rules::delverRebornFxTime,
    &Rules::delverSpeedUpFxTime,
    &Rules::delverFreezeFxTime,
    &Rules::delverInvulnerabilityFxTime,
    &Rules::delverOverwhelmFxTime,
    &Rules::pirateTurnSpeed,
    &Rules::pirateRebornTime,
    &Rules::bagAboutToFallTime,
    &Rules::cameraShakeTout,
    &Rules::cameraShakePeriod,
};

// ClampPlayNumber raises these to 1, so a pirateSpeed of 0 is kept as 1.
int Rules::*const speedFields[] = {
    &Rules::delverSpeed, &Rules::delverSpeedUpFxSpeed, &Rules::bulletSpeed,
    &Rules::pirateSpeed, &Rules::bagPushedSpeed,       &Rules::bagStartFallSpeed,
};

const int LEAST_TIME = 0;
const int LEAST_SPEED = 1;

// value as read for field: at least the least time or speed where it is
// one of those.
int ClampPlayNumber(int Rules::*field, int value)
{
    // Fields are matched by member pointer, not by name. An fxTimeOut of -5 returns 0 from this
    // loop.
    for (int Rules::*time : timeFields) {
        if (time == field)
            return value < LEAST_TIME ? LEAST_TIME : value;
    }
    for (int Rules::*speed : speedFields) {
        if (speed == field)
            return value < LEAST_SPEED ? LEAST_SPEED : value;
    }
    // Other numbers may be negative: a goalDiamonds of -1, for instance, keeps EnemySpawn::Update
    // from ending the level by diamonds.
    return value;
}

// The index is shared with Rules::items and with the spawner, which compares m_itemCounts[i] to
// items[i].max and passes i to SpawnItem, so this order must agree with the item effect ids.
const char* const itemNames[ITEM_RULE_COUNT] = {
    "itemDiamond", "itemLife",     "itemSpeed",     "itemInvulnerability",
    "itemFreeze",  "itemTeleport", "itemOverwhelm", "itemFastReload",
};

void WriteInt(XmlNode* element, const char* name, int value)
{
    // The longest int, -2147483648, takes 11 characters and the terminator, so 16 bytes are
    // enough.
    char text[16];
    snprintf(text, sizeof(text), "%d", value);
    element->SetAttribute(name, text);
}

}  // namespace

const char* RulesNumberName(int index)
{
    return index >= 0 && index < RULES_NUMBER_COUNT ? numberFields[index].name : "";
}

const char* ItemRuleName(int index) { return index >= 0 && index < ITEM_RULE_COUNT ? itemNames[index] : ""; }

// Unlike RulesNumberName, the two RulesNumber functions do not check the index: it must lie
// between 0 and RULES_NUMBER_COUNT - 1.
int& RulesNumber(Rules& record, int index) { return record.*(numberFields[index].field); }

int RulesNumber(const Rules& record, int index) { return record.*(numberFields[index].field); }

void ItemRule::Read(ItemRule& rule, XmlNode* element, GameRandom& random)
{
    ReadIntAttribute(rule.max, element, "max");
    ReadIntAttribute(rule.prob, element, "prob");
    ReadIntAttribute(rule.ttl, element, "ttl");
    // Drawn even if the element has no "prob", from the value the rule already holds.
    rule.effective = DrawEffective(rule.prob, random.Next());
}

// Gives the wait before the next drop: EnemySpawn::DropItems counts it down by dt and draws again
// once it reaches 0. The random part is scaled by a third of prob in integer division, so a prob
// of 3000 gives a scale of 1000.
int ItemRule::DrawEffective(int prob, int r) { return ClampToInt(prob + RandomScale(prob / 3, r)); }

// The effective value is not written, because Read draws a new one.
void ItemRule::Write(const ItemRule& rule, XmlNode* element, const ItemRule& base)
{
    if (rule.max != base.max)
        WriteInt(element, "max", rule.max);
    if (rule.prob != base.prob)
        WriteInt(element, "prob", rule.prob);
    if (rule.ttl != base.ttl)
        WriteInt(element, "ttl", rule.ttl);
}

void Rules::Read(Rules& record, XmlDocument* document, XmlNode* element, GameRandom& random)
{
    ReadStringAttribute(record.name, element, "name");
    for (int i = 0; i < RULES_NUMBER_COUNT; ++i) {
        int& value = RulesNumber(record, i);
        // Only a value read from the element is clamped; one inherited from the base record stays
        // as it is.
        if (ReadIntAttribute(value, element, numberFields[i].name))
            value = ClampPlayNumber(numberFields[i].field, value);
    }
    // Item rules need a document to create the cursor node. Without one, reading ends after the
    // name and the numbers.
    if (!document || !element || element->IsNull())
        return;
    XmlNode* child = document->CreateNode(0, nullptr);
    if (!child)
        return;
    for (int i = 0; i < ITEM_RULE_COUNT; ++i) {
        // A missing item element leaves the inherited rule whole, with its effective value, and
        // takes no random draw.
        if (element->FirstChild(child, itemNames[i]))
            ItemRule::Read(record.items[i], child, random);
    }
    child->Release();
}

// Returns false when an item node cannot be created; the element then keeps what was written up to
// that point.
bool Rules::Write(const Rules& record, XmlDocument* document, XmlNode* element, const Rules& base)
{
    if (record.name != base.name)
        element->SetAttribute("name", record.name.text());
    for (int i = 0; i < RULES_NUMBER_COUNT; ++i) {
        if (RulesNumber(record, i) != RulesNumber(base, i))
            WriteInt(element, numberFields[i].name, RulesNumber(record, i));
    }
    for (int i = 0; i < ITEM_RULE_COUNT; ++i) {
        // The item element is appended even when it has no attributes, so reading the result back
        // draws a new effective value for each item.
        XmlNode* child = document->CreateNode(XML_ELEMENT, itemNames[i]);
        if (!child)
            return false;
        ItemRule::Write(record.items[i], child, base.items[i]);
        element->AppendChild(child);
        child->Release();
    }
    return true;
}

// Appends to rules and returns true once the "rules" section is found, even if it holds no
// "difficulty" element.
bool Rules::LoadDocument(std::vector<Rules>& rules, XmlDocument* document, GameRandom& random)
{
    XmlNode* root = document->CreateNode(0, nullptr);
    XmlNode* difficulty = document->CreateNode(0, nullptr);
    bool found = root && difficulty && document->FirstChild(root, "rules");
    if (!found) {
        GameLog("Rules::Load cannot find 'rules' section");
    } else if (root->FirstChild(difficulty, "difficulty")) {
        do {
            Rules record;
            // The base is the first record of the whole vector, so records already there on entry
            // count too. If the first has a pirateSpeed of 300 and this element gives none, it
            // gets 300.
            if (!rules.empty())
                record = rules.front();
            Read(record, document, difficulty, random);
            rules.push_back(record);
        } while (difficulty->NextSibling(difficulty, "difficulty"));
    }
    if (difficulty)
        difficulty->Release();
    if (root)
        root->Release();
    return found;
}

bool Rules::Load(std::vector<Rules>& rules, const char* file, GameRandom& random)
{
    String error;
    XmlDocument* document = ReadXmlFile(file, &error);
    if (!document) {
        GameLog("Rules::Load %s", error.text());
        return false;
    }
    bool loaded = LoadDocument(rules, document, random);
    document->Release();
    return loaded;
}

// The first record with the value wins. With values 0, 1 and 2 and a difficulty of 5, out gets the
// first record; with no records, out is left untouched.
void Rules::FindByDifficulty(const std::vector<Rules>& rules, Rules& out, int difficulty)
{
    if (rules.empty())
        return;
    for (const Rules& record : rules) {
        if (record.val == difficulty) {
            out = record;
            return;
        }
    }
    out = rules.front();
}

bool Rules::operator==(const Rules& o) const
{
    if (name != o.name)
        return false;
    for (int i = 0; i < RULES_NUMBER_COUNT; ++i) {
        if (RulesNumber(*this, i) != RulesNumber(o, i))
            return false;
    }
    for (int i = 0; i < ITEM_RULE_COUNT; ++i) {
        if (!(items[i] == o.items[i]))
            return false;
    }
    return true;
}
