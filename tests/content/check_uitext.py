#!/usr/bin/env python3
"""Every interface text the code passes to uiText has a translation in a language's table.

Usage: check_uitext.py SOURCE_ROOT LANG

A text is found as the literals inside a uiText( call (adjacent literals joined, each side of a
?: apart) or as a named constant k... defined from literals anywhere under src/. A translation
must keep the English text's {n}. Texts built at run time (a variable) are not seen here.
"""
import json
import pathlib
import re
import sys

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
TOKEN = re.compile(r'"(?:[^"\\\n]|\\.)*"|[A-Za-z_][\w:]*|\S')


def unescape(body):
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != '\\':
            out += c.encode('utf-8')
            i += 1
            continue
        nxt = body[i + 1]
        if nxt == 'x':
            m = re.match(r'[0-9A-Fa-f]+', body[i + 2:])
            out.append(int(m.group(0), 16) & 0xFF)
            i += 2 + len(m.group(0))
            continue
        out += {'n': b'\n', 't': b'\t', '"': b'"', '\\': b'\\', "'": b"'", '0': b'\0'}.get(nxt, nxt.encode())
        i += 2
    return out.decode('utf-8')


def texts(tokens):
    """The texts among the tokens: runs of adjacent literals, each joined into one."""
    found, run = [], None
    for tok in tokens + ['']:
        if tok.startswith('"'):
            run = (run or '') + unescape(tok[1:-1])
            continue
        if run is not None:
            found.append(run)
            run = None
    return found


def call_argument(source, start):
    """The tokens of a call's argument list, from just after its '('."""
    depth, tokens = 1, []
    for m in TOKEN.finditer(source, start):
        tok = m.group(0)
        if tok in '([{':
            depth += 1
        elif tok in ')]}':
            depth -= 1
            if depth == 0:
                return tokens
        tokens.append(tok)
    return tokens


def main():
    root, lang = pathlib.Path(sys.argv[1]), sys.argv[2]
    table_path = root / 'content/lang' / lang / 'GameData/uitext.json'
    table = json.loads(table_path.read_text(encoding='utf-8'))
    files = sorted(p for p in (root / 'src').rglob('*') if p.suffix in ('.cpp', '.h'))
    sources = {p: p.read_text(encoding='utf-8') for p in files}

    constants = {}
    for source in sources.values():
        for m in re.finditer(r'\b(k[A-Z]\w*)\s*(?:\[\s*\])?\s*=\s*\{?', source):
            end = source.find(';', m.end())
            values = texts(TOKEN.findall(source[m.end():end]))
            constants.setdefault(m.group(1), []).extend(values)

    problems = []
    for path, source in sources.items():
        for call in re.finditer(r'\buiText\(', source):
            line = source.count('\n', 0, call.start()) + 1
            tokens = call_argument(source, call.end())
            wanted = texts(tokens)
            for tok in tokens:
                name = tok.split('::')[-1]
                if re.fullmatch(r'k[A-Z]\w*', name):
                    wanted += constants.get(name, [])
            for english in wanted:
                where = f'{path.relative_to(root)}:{line}'
                shown = json.dumps(english, ensure_ascii=False)
                if english not in table:
                    problems.append(f'{where}: {shown} has no translation in {table_path.relative_to(root)}')
                elif '{n}' in english and '{n}' not in table[english]:
                    problems.append(f'{where}: the translation of {shown} loses its {{n}}')
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
