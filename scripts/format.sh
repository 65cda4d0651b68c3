#!/usr/bin/env bash
# Formats every C++ file with clang-format (the root's .clang-format) and every JavaScript file,
# style sheet and JSON file with prettier (the root's .prettierrc.json), in place. With --check it
# changes nothing and fails, naming the files, where either would change one: the first stage of
# scripts/test.sh. prettier is installed into the build tree at the version pinned here, never
# globally; the page templates (*.in, *.html) are left as they are written.
# Knobs: SKIP_INSTALL=1 skips the package check.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/lib.sh

PRETTIER_VERSION=3.10.2

require_packages clang-format nodejs
# Debian's npm is a package of its own; some builds of nodejs bring theirs (and exclude it).
command -v npm >/dev/null || require_packages npm

modules=build/format-node
if [ "$(node -p "try { require('./$modules/node_modules/prettier/package.json').version } catch { '' }")" \
  != "$PRETTIER_VERSION" ]; then
  mkdir -p "$modules"
  npm install --prefix "$modules" --cache "$modules/.npm-cache" --no-audit --no-fund \
    --loglevel=error "prettier@$PRETTIER_VERSION" >/dev/null
fi
prettier=(node "$modules/node_modules/prettier/bin/prettier.cjs" --log-level=warn)

cpp_files() {
  find common tour maze tests bench packaging \( -name '*.cpp' -o -name '*.h' \) -print0
}
web_files() {
  find common tests bench \( -name '*.js' -o -name '*.mjs' -o -name '*.css' -o -name '*.json' \) \
    -print0
  printf '%s\0' .prettierrc.json
}

if [ "${1:-}" = --check ]; then
  cpp_files | xargs -0 clang-format --dry-run -Werror
  web_files | xargs -0 "${prettier[@]}" --check
else
  cpp_files | xargs -0 clang-format -i
  web_files | xargs -0 "${prettier[@]}" --write
fi
