#!/usr/bin/env python3
# Lists the functions of C++ sources whose body (from its opening to its
# closing brace) has more than LIMIT lines (default 80), longest first, and
# the files with more than FILE_LIMIT lines (default 800). Exit code 1 when
# any is listed. A body is a '{' at namespace or class scope after a ')' (with
# const, noexcept, a trailing return type or a constructor's initialisers);
# comments and string literals are passed over.
#   scripts/long_functions.py $(git ls-files 'src/*.cpp' 'src/*.hpp')
import sys, re, os
LIMIT = int(os.environ.get('LIMIT', '80'))
FILE_LIMIT = int(os.environ.get('FILE_LIMIT', '800'))
found = []
def strip(src):
    out=[];i=0;n=len(src)
    while i<n:
        c=src[i]
        if src.startswith('//',i):
            j=src.find('\n',i); j=n if j<0 else j; out.append(' '*(j-i)); i=j
        elif src.startswith('/*',i):
            j=src.find('*/',i+2); j=n if j<0 else j+2; out.append(re.sub(r'[^\n]',' ',src[i:j])); i=j
        elif src.startswith('R"',i):
            m=re.match(r'R"([^(]*)\(',src[i:]); d=m.group(1); j=src.find(')'+d+'"',i); j=j+len(d)+2
            out.append(re.sub(r'[^\n]',' ',src[i:j])); i=j
        elif c in '"\'':
            j=i+1
            while j<n and src[j]!=c:
                j+= 2 if src[j]=='\\' else 1
            out.append(c+' '*(j-i-1)+c); i=j+1
        else: out.append(c); i+=1
    return ''.join(out)
for fn in sys.argv[1:]:
    text=open(fn,encoding='utf-8',errors='replace').read()
    if text.count('\n') > FILE_LIMIT: found.append((text.count('\n'), f"{fn} (file)"))
    s=strip(text)
    stack=[]  # entries: (kind, startline, name)
    line=1; infunc=0
    for i,c in enumerate(s):
        if c=='\n': line+=1
        elif c=='{':
            if infunc==0:
                head=s[max(0,i-400):i]
                h=head.rstrip()
                isfun = bool(re.search(r'\)\s*(const|noexcept|override|final|mutable|->\s*[\w:<>&*, ]+|\s)*$', h)) or bool(re.search(r'\)\s*:\s*[^;{}]*$', h))
                isfun = isfun and not re.search(r'\b(if|for|while|switch|catch)\s*\([^;{}]*\)\s*$', h)
                # lambda at namespace scope rare; treat as function too
                if isfun:
                    m=re.findall(r'([~\w:]+)\s*\([^;{}]*$', head)
                    name=m[-1] if m else '?'
                    stack.append(('f',line,name)); infunc=1
                else: stack.append(('s',line,''))
            else:
                stack.append(('b',line,'')); infunc+=1
        elif c=='}':
            if not stack: continue
            k,l0,name=stack.pop()
            if k=='f':
                infunc=0
                if line-l0+1>LIMIT: found.append((line-l0+1, f"{fn}:{l0} {name}"))
            elif k=='b': infunc-=1

for n, what in sorted(found, reverse=True): print(f"{n:5d} {what}")
sys.exit(1 if found else 0)
