#!/usr/bin/env bash
# clang-tidy 14 with the top .clang-tidy on the libraries' sources (every
# compiled file outside apps/, tests/, bench/ and fuzz/) and the project's
# headers they include; fails on any finding.
#
#   bash scripts/tidy.sh BUILD_DIR
#
# BUILD_DIR is a configured build with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON;
# it need not be built. A source found clean is not checked again until its
# preprocessed text (with every header it includes, comments kept for NOLINT),
# its flags or .clang-tidy change: BUILD_DIR/tidy-clean remembers it.
set -euo pipefail
cd "$(dirname "$0")/.."
(($# == 1)) || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(realpath "$1")
[[ -f $build/compile_commands.json ]] ||
  { echo "tidy: no $build/compile_commands.json (configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)" >&2; exit 2; }
command -v clang-tidy-14 >/dev/null || bash scripts/install-deps.sh clang-tidy-14
# clang-tidy-14 brings python3 (its run-clang-tidy is a Python script).
exec python3 - "$PWD" "$build" <<'PY'
import concurrent.futures, hashlib, json, os, shlex, subprocess, sys

root, build = sys.argv[1], sys.argv[2]
clean_dir = os.path.join(build, 'tidy-clean')
os.makedirs(clean_dir, exist_ok=True)
config = open(os.path.join(root, '.clang-tidy'), 'rb').read()
version = subprocess.run(['clang-tidy-14', '--version'], capture_output=True).stdout

entries = {}
for entry in json.load(open(os.path.join(build, 'compile_commands.json'))):
    path = os.path.relpath(entry['file'], root)
    if path.startswith('..') or path.split(os.sep)[0] in ('apps', 'tests', 'bench', 'fuzz'):
        continue
    entries[path] = entry
if not entries:
    sys.exit(f'tidy: no library sources in {build}/compile_commands.json')


def key(entry):
    """What the source's findings depend on: its text with every header, its flags, the checks."""
    args = shlex.split(entry['command']) if 'command' in entry else entry['arguments']
    pre, skip = [], False
    for arg in args:
        if skip:
            skip = False
        elif arg == '-o':
            skip = True
        elif arg != '-c':
            pre.append(arg)
    text = subprocess.run(pre + ['-E', '-C', '-o', '-'], cwd=entry['directory'], capture_output=True)
    if text.returncode != 0:
        return None  # clang-tidy says why
    h = hashlib.sha256()
    for part in (config, version, ' '.join(args).encode(), text.stdout):
        h.update(hashlib.sha256(part).digest())
    return h.hexdigest()


def tidy(path):
    r = subprocess.run(['clang-tidy-14', '-p', build, '--quiet', '--extra-arg=-Wno-unknown-warning-option',
                        f'--header-filter=^{root}/', os.path.join(root, path)], capture_output=True, text=True)
    # The build's flags are g++'s: clang does not know some of its warnings.
    noise = [line for line in (r.stdout + r.stderr).splitlines() if not line.endswith(' generated.')]
    return r.returncode == 0, '\n'.join(noise)


jobs = len(os.sched_getaffinity(0))  # the CPUs this run may use (taskset)
with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
    keys = dict(zip(entries, pool.map(key, entries.values())))
    todo = [p for p in sorted(entries) if not (keys[p] and os.path.exists(os.path.join(clean_dir, keys[p])))]
    results = dict(zip(todo, pool.map(tidy, todo)))

failed = []
for path, (ok, output) in results.items():
    if ok and keys[path]:
        open(os.path.join(clean_dir, keys[path]), 'w').close()
    elif not ok:
        failed.append(path)
        print(output, file=sys.stderr)
if failed:
    sys.exit(f'tidy: clang-tidy found the above in {len(failed)} of the libraries\' sources '
             '(.clang-tidy lists the checks)')
print(f'tidy: {len(entries)} library sources clean ({len(todo)} checked, the rest unchanged since)')
PY
