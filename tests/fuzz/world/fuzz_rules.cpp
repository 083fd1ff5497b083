// Rules reader fuzz target: a fuzzed rules document, then the last record
// written as differences from the first and applied to a copy of the first:
// the same numbers.
#include "fuzz_common.h"
#include "rules.h"

// Loads rule records, checks each item's effective probability against its prob, then writes the
// last record relative to the first and reads that element over a copy of the first. The element
// is passed straight from Write to Read, without going through text. A failed parse leaves the
// list empty and ends the run early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetGameLogHook(SilentLog);
    XmlDocument* document = NewXmlDocument();
    MemoryStream in(std::string((const char*)data, size));
    document->Load(in);
    GameRandom random;
    std::vector<Rules> rules;
    if (!document->ErrorText())
        Rules::LoadDocument(rules, document, random);
    document->Release();
    if (rules.empty())
        return 0;
    const Rules& base = rules.front();
    const Rules& last = rules.back();
    for (const Rules& record : rules) {
        for (const ItemRule& rule : record.items) {
            // The range runs from prob to a third further from zero: 100 allows 100..133, and -100
            // allows -133..-100.
            int64_t low = rule.prob < 0 ? rule.prob + rule.prob / 3 : rule.prob;
            int64_t high = rule.prob < 0 ? rule.prob : rule.prob + rule.prob / 3;
            low = low < INT32_MIN ? INT32_MIN : low;
            high = high > INT32_MAX ? INT32_MAX : high;
            Require(rule.effective >= low && rule.effective <= high, "effective probability");
        }
    }
    XmlDocument* out = NewXmlDocument();
    XmlNode* element = out->CreateNode(XML_ELEMENT, "rules");
    Require(Rules::Write(last, out, element, base), "write");
    // Starts from base because only differences are written; a value left out must already be in
    // the copy.
    Rules copy = base;
    Rules::Read(copy, out, element, random);
    element->Release();
    out->Release();
    for (int i = 0; i < RULES_NUMBER_COUNT; ++i)
        Require(RulesNumber(copy, i) == RulesNumber(last, i), RulesNumberName(i));
    Require(copy.name == last.name, "name");
    // effective is not compared here; it is only held to the range checked above.
    for (int i = 0; i < ITEM_RULE_COUNT; ++i)
        Require(copy.items[i].prob == last.items[i].prob && copy.items[i].max == last.items[i].max &&
                    copy.items[i].ttl == last.items[i].ttl,
                ItemRuleName(i));
    return 0;
}
