// The play numbers of one difficulty (Rules) and its eight item spawn rules
// (ItemRule), read from "data\rules.xml" and from a level's "rules" element.
//
// Times are in milliseconds; a move speed is the time to cross one cell. An
// attribute that is missing leaves its field as it was; non-numeric texts
// read as 0 (atoi). A time that play counts down reads as 0 at least and a
// move speed as 1 at least. Item rules draw their effective probability
// from the generator handed in (the item rules' own, living for the run).
#pragma once

#include <vector>

#include "gamerandom.h"
#include "stringkvx.h"

class XmlDocument;
class XmlNode;

const int ITEM_RULE_COUNT = 8;
const int RULES_NUMBER_COUNT = 38;

struct ItemRule
{
    // Derived from prob on every read: prob .. about 4/3 prob; the spawner
    // counts it down as the time to the next drop of the kind.
    int effective = 0;
    int prob = 0;
    int max = 0;
    int ttl = 0;

    // "max", "prob", "ttl" where present, then the effective probability is
    // drawn again (DrawEffective).
    static void Read(ItemRule& rule, XmlNode* element, GameRandom& random);
    // An effective probability for prob and a draw r: prob + (prob / 3) *
    // r / 32767 in 64 bits, limited to the int range (which only a prob
    // near the limit leaves).
    static int DrawEffective(int prob, int r);
    // Writes "max", "prob", "ttl" ("%d") where they differ from base.
    static void Write(const ItemRule& rule, XmlNode* element, const ItemRule& base);

    bool operator==(const ItemRule& o) const
    {
        return effective == o.effective && prob == o.prob && max == o.max && ttl == o.ttl;
    }
};

struct Rules
{
    String name;
    int val = 0;
    int goalDiamonds = 0;
    int fxTimeOut = 0;
    int itemBlinkTimeOut = 0;
    int itemBlinkFreq = 0;
    int numPirates = 0;
    int itemDiamondScore = 0;
    int itemGoldenPileScore = 0;
    int itemPirateEatenScore = 0;
    int camMinDist = 0;
    int camMaxDist = 0;
    int camDistVelMax = 0;
    int camDistAccel = 0;
    int camRotX = 0;
    int delverSpeed = 0;
    int delverTurnSpeed = 0;
    int bulletSpeed = 0;
    int delverReloadTime = 0;
    int delverFastReloadFxTime = 0;
    int delverFastReloadFxReload = 0;
    int delverRebornFxTime = 0;
    int delverSpeedUpFxTime = 0;
    int delverSpeedUpFxSpeed = 0;
    int delverFreezeFxTime = 0;
    int delverInvulnerabilityFxTime = 0;
    int delverOverwhelmFxTime = 0;
    int pirateSpeed = 0;
    int pirateTurnSpeed = 0;
    int pirateRebornTime = 0;
    int bagPushedSpeed = 0;
    int bagAboutToFallTime = 0;
    int bagStartFallSpeed = 0;
    int bagFallingAccel = 0;
    int bagHeightToBreak = 0;
    int cameraShakeTout = 0;
    int cameraShakeForce = 0;
    int cameraShakePeriod = 0;
    int scoreRisingSpeed = 0;
    // itemDiamond, itemLife, itemSpeed, itemInvulnerability, itemFreeze,
    // itemTeleport, itemOverwhelm, itemFastReload.
    ItemRule items[ITEM_RULE_COUNT];

    // Appends one record per "difficulty" of the file's root "rules"; every
    // record after the first starts as a copy of the first. False with one
    // log line (vector unchanged) when the file cannot be read or parsed or
    // has no root.
    static bool Load(std::vector<Rules>& rules, const char* file, GameRandom& random);
    // The same on a parsed document (its missing root logged here).
    static bool LoadDocument(std::vector<Rules>& rules, XmlDocument* document, GameRandom& random);
    // Applies element's attributes and its first child of each item name.
    static void Read(Rules& record, XmlDocument* document, XmlNode* element, GameRandom& random);
    // Writes record's differences from base into element, then one child per
    // item name (always, possibly empty). The effective probability is never
    // written. False when a child cannot be made.
    static bool Write(const Rules& record, XmlDocument* document, XmlNode* element, const Rules& base);
    // out = the first record whose val equals difficulty, else the first
    // record; out unchanged for an empty vector.
    static void FindByDifficulty(const std::vector<Rules>& rules, Rules& out, int difficulty);

    bool operator==(const Rules& o) const;
    bool operator!=(const Rules& o) const { return !(*this == o); }
};

// The attribute names of the 38 numbers in reading order, and the item
// element names in record order.
const char* RulesNumberName(int index);
const char* ItemRuleName(int index);
// The number at index 0..37 (reading order) of record.
int& RulesNumber(Rules& record, int index);
int RulesNumber(const Rules& record, int index);
