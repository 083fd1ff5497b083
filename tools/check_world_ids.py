#!/usr/bin/env python3
"""Fails when the game world spells an actor type or an effect id as a number.

    check_world_ids.py <source tree>
    check_world_ids.py --self-test

Actor types and effect ids are one vocabulary, the EffectId names of
include/game/world/effectids.h. In game/world and include/game/world this
script reports, one line each:
- a type compared with or assigned a number (m_type == 9, type = 72);
  -1, the type of an actor not yet made, is allowed;
- an effect spawned, created or attached by a number (SpawnEffect(79, ...));
- a numbered case in a switch over a type (case 72:).
It is a pattern check: it reads lines, not the language. Exits 1 when it
reports anything.
"""
import os
import re
import sys

FOLDERS = ('game/world', 'include/game/world')
SOURCES = ('.h', '.cpp')

TYPE_NUMBER = re.compile(r'(?<!int )\b(m_type|type)\s*(==|!=|<=|>=|<|>|=)\s*(\d+)\b')
EFFECT_CALL = re.compile(r'\b(SpawnEffect|SpawnWorldEffect|CreateParticleEffect|Attach)\((?:[^(),]*,\s*)?\d+\s*[,)]')
TYPE_SWITCH = re.compile(r'\bswitch\s*\((.*)\)')
NUMBER_CASE = re.compile(r'^\s*case\s+\d+\s*:')


def check_text(text):
    """The offending lines of one file, as (line number, line)."""
    found = []
    in_type_switch = False
    for number, line in enumerate(text.splitlines(), 1):
        code = line.split('//', 1)[0]
        switch = TYPE_SWITCH.search(code)
        if switch:
            in_type_switch = re.search(r'\b(m_type|type)\b', switch.group(1)) is not None
        if TYPE_NUMBER.search(code) or EFFECT_CALL.search(code) or (in_type_switch and NUMBER_CASE.search(code)):
            found.append((number, line.strip()))
    return found


def check(tree):
    reports = 0
    for folder in FOLDERS:
        for root, _, files in os.walk(os.path.join(tree, folder)):
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding='utf-8') as f:
                    for number, line in check_text(f.read()):
                        print('%s:%d: bare actor type or effect id: %s' % (os.path.relpath(path, tree), number, line))
                        reports += 1
    return 1 if reports else 0


def self_test():
    cases = [
        ('if (m_type == 9 || m_type == 11)', True),
        ('m_type = 72;', True),
        ('return (type >= 0 && type <= 7) || type == 75;', True),
        ('SpawnWorldEffect(world, 91, victim->m_pos, 1.0f);', True),
        ('sink->SpawnEffect(79, centre, 1.0f);', True),
        ('Attach(9);', True),
        ('switch (other->m_type) {\ncase 72: return 1;', True),
        ('if (m_type == EFFECT_HERO || m_type == EFFECT_PIRATE)', False),
        ('int m_type = -1;', False),
        ('XmlNode* Make(int type = 0, const char* value = nullptr)', False),
        ('SpawnWorldEffect(world, EFFECT_HERO_SMASHED, victim->m_pos, 1.0f);', False),
        ('switch (code) {\ncase 1: return "BASS_ERROR_MEM";', False),
        ('// m_type == 9 in a comment', False),
    ]
    failures = 0
    for text, expected in cases:
        found = bool(check_text(text))
        if found != expected:
            failures += 1
            print('self-test: %r: %s' % (text, 'reported' if found else 'not reported'))
    print('self-test: %d of %d cases right' % (len(cases) - failures, len(cases)))
    return 1 if failures else 0


def main(argv):
    if len(argv) == 2 and argv[1] == '--self-test':
        return self_test()
    if len(argv) != 2:
        print(__doc__.strip())
        return 2
    return check(argv[1])


if __name__ == '__main__':
    sys.exit(main(sys.argv))
