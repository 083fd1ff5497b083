#!/usr/bin/env python3
"""Fails when a file includes a header of a layer above its own.

    check_layers.py <source tree> [layers file]     (default: tools/layers.txt)
    check_layers.py --self-test

The layers and their folders are data (tools/layers.txt); this script only
resolves quoted includes to the folders whose headers they name. A header
name is looked up in the including file's own folder first (as the
compiler does), then among the headers of every listed folder. Names that
no listed folder holds (system and third-party headers) are not checked.
Prints one line per offending include and exits 1 when there is any.
"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCES = ('.h', '.hpp', '.c', '.cpp', '.cc', '.inl')


def read_layers(path):
    order, only, folders = [], {}, []
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            words = line.split('#', 1)[0].split()
            if not words:
                continue
            if words[0] == 'layer' and len(words) >= 2:
                order.append(words[1])
                if len(words) > 3 and words[2] == 'only':
                    only[words[1]] = set(words[3:])
            elif words[0] == 'folder' and len(words) == 3:
                folders.append((words[1].strip('/'), words[2]))
            else:
                raise SystemExit('%s:%d: cannot read "%s"' % (path, number, line.strip()))
    rank = {name: i for i, name in enumerate(order)}
    for folder, layer in folders:
        if layer not in rank:
            raise SystemExit('%s: folder %s names an unknown layer %s' % (path, folder, layer))
    # Longest folder first, so that a file takes the most specific entry.
    folders.sort(key=lambda entry: -len(entry[0]))
    return rank, only, folders


def layer_of(relative, folders):
    for folder, layer in folders:
        if relative == folder or relative.startswith(folder + '/'):
            return layer
    return None


def may_include(user, header, rank, only):
    if user == header:
        return True
    if user in only:
        return header in only[user]
    return rank[header] <= rank[user]


def check(tree, layers_path):
    rank, only, folders = read_layers(layers_path)
    files = []
    headers = {}  # base name -> set of (folder relative path, layer)
    for top, dirs, names in os.walk(tree):
        dirs[:] = [d for d in dirs if not d.startswith('.') and d != 'build']
        for name in names:
            if not name.endswith(SOURCES):
                continue
            relative = os.path.relpath(os.path.join(top, name), tree).replace(os.sep, '/')
            layer = layer_of(relative, folders)
            if layer is None:
                continue
            files.append((relative, layer))
            if name.endswith(('.h', '.hpp', '.inl')):
                headers.setdefault(name, set()).add((os.path.dirname(relative), layer))
    problems = []
    for relative, layer in files:
        own_folder = os.path.dirname(relative)
        with open(os.path.join(tree, relative), encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                name = match.group(1)
                base = os.path.basename(name)
                places = headers.get(base, set())
                local = [p for p in places if p[0] == own_folder]
                targets = local or sorted(places)
                for folder, header_layer in targets:
                    if not may_include(layer, header_layer, rank, only):
                        problems.append('%s:%d: a file of layer %s includes "%s" of %s (layer %s)'
                                        % (relative, number, layer, name, folder, header_layer))
    return problems


def self_test():
    cases = [
        ('engine/core/a.cpp', '#include "renderdevice.h"\n', True),
        ('engine/render/b.cpp', '#include "stringkvx.h"\n#include "renderdevice.h"\n', False),
        ('engine/render/h.cpp', '#include "gui.h"\n', True),
        ('engine/launcher/i.cpp', '#include "gui.h"\n#include "renderdevice.h"\n', False),
        ('tonelink/c.cpp', '#include "fsound.h"\n', False),
        ('tonelink/d.cpp', '#include "stringkvx.h"\n', True),
        ('standins/bass16/e.cpp', '#include "stringkvx.h"\n', True),
        ('game/app/f.cpp', '#include "gui.h"\n#include "renderdevice.h"\n#include "windows.h"\n', False),
        ('engine/gui/g.cpp', '#include "player.h"\n', True),
        # The world sees only the core: not the Game, the device or bass.dll.
        ('game/world/j.cpp', '#include "stringkvx.h"\n#include "level.h"\n', False),
        ('game/world/k.cpp', '#include "game.h"\n', True),
        ('game/world/l.cpp', '#include "renderdevice.h"\n', True),
        ('game/world/m.cpp', '#include "bass.h"\n', True),
        ('include/game/world/n.h', '#include "game.h"\n', True),
        ('game/app/o.cpp', '#include "level.h"\n#include "renderdevice.h"\n', False),
    ]
    layers = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'layers.txt')
    failures = 0
    for path, text, should_fail in cases:
        with tempfile.TemporaryDirectory() as tree:
            for header in ('include/core/stringkvx.h', 'include/render/renderdevice.h',
                           'standins/fmod3/include/fsound.h', 'include/gui/gui.h', 'include/game/player.h',
                           'include/game/game.h', 'include/game/world/level.h',
                           'standins/bass16/include/bass.h'):
                os.makedirs(os.path.join(tree, os.path.dirname(header)), exist_ok=True)
                open(os.path.join(tree, header), 'w').close()
            os.makedirs(os.path.join(tree, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(tree, path), 'w') as f:
                f.write(text)
            found = bool(check(tree, layers))
            if found != should_fail:
                print('self-test: %s with %r: %s' % (path, text, 'reported' if found else 'not reported'))
                failures += 1
    print('self-test: %d of %d cases right' % (len(cases) - failures, len(cases)))
    return 1 if failures else 0


def main(argv):
    if len(argv) == 2 and argv[1] == '--self-test':
        return self_test()
    if len(argv) not in (2, 3):
        print(__doc__.strip())
        return 2
    tree = argv[1]
    layers = argv[2] if len(argv) == 3 else os.path.join(tree, 'tools', 'layers.txt')
    problems = check(tree, layers)
    for line in problems:
        print(line)
    print('layering: %d include(s) against the layers' % len(problems))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
