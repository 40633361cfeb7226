#!/usr/bin/env bash
# Fails when a library header is included outside src/platform/ (and the room service in
# src/server/): game code and core talk to the libraries only through the engine layer. Two deliberate exceptions: core/math.h names
# glm's vector types (the value types every layer shares), and src/app/ (the program itself)
# parses the command line with CLI11 and speaks the automation protocol in JSON. Game code
# never names glm:: either; core/math.h has what it needs. The game headers, compiled
# together, must not reach the JSON library.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

# The C++ standard library (and its C headers), which any code may include.
STANDARD='algorithm|any|array|atomic|barrier|bit|bitset|cassert|cctype|cerrno|cfenv|cfloat|charconv|chrono|cinttypes|climits|clocale|cmath|codecvt|compare|complex|concepts|condition_variable|coroutine|csetjmp|csignal|cstdarg|cstddef|cstdint|cstdio|cstdlib|cstring|ctime|cuchar|cwchar|cwctype|deque|exception|execution|expected|filesystem|format|forward_list|fstream|functional|future|initializer_list|iomanip|ios|iosfwd|iostream|istream|iterator|latch|limits|list|locale|map|memory|memory_resource|mutex|new|numbers|numeric|optional|ostream|queue|random|ranges|ratio|regex|scoped_allocator|semaphore|set|shared_mutex|source_location|span|sstream|stack|stdexcept|stop_token|streambuf|string|string_view|syncstream|system_error|thread|tuple|type_traits|typeindex|typeinfo|unordered_map|unordered_set|utility|valarray|variant|vector|version'

status=0
while IFS= read -r line; do
  file="${line%%:*}"
  header="$(sed -E 's/.*#include <([^>]+)>.*/\1/' <<<"$line")"
  [[ "$header" =~ ^($STANDARD)$ ]] && continue
  [[ "$file" == src/core/math.h && "$header" == glm/* ]] && continue
  [[ "$file" == src/app/* && ( "$header" == CLI/* || "$header" == nlohmann/* ) ]] && continue
  echo "check_includes: $file includes <$header>; only src/platform/ and src/server/ include library headers" >&2
  status=1
done < <(grep -rn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' src \
           | grep -v -E '^src/(platform|server)/' | sed -E 's/^([^:]+):[0-9]+:/\1:/')

while IFS= read -r line; do
  echo "check_includes: ${line%%:*} names glm directly; use the helpers of core/math.h" >&2
  status=1
done < <(grep -rln --include='*.h' --include='*.cpp' 'glm::' src | grep -v -E '^src/(platform|core)/')

# Nor does the JSON library reach a game header through the engine headers it includes: the
# field tables are written in .cpp files (platform/content/describe.h is what headers need).
all_headers="$(mktemp --suffix=.cpp)"
trap 'rm -f "$all_headers"' EXIT
for header in src/{ads,profile,online,throw,worlds,match}/*.h; do echo "#include \"${header#src/}\""; done >"$all_headers"
if ! reached="$(${CXX:-c++} -std=c++20 -Isrc -fsyntax-only -H "$all_headers" 2>&1)"; then
  echo "check_includes: the game headers do not compile on their own:" >&2
  echo "$reached" >&2
  status=1
elif grep -q 'nlohmann' <<<"$reached"; then
  echo "check_includes: a game header brings in the JSON library:" >&2
  grep -B3 -m1 'nlohmann' <<<"$reached" >&2
  status=1
fi

[ "$status" -eq 0 ] && echo "check_includes: library headers only in src/platform/ and src/server/" >&2
exit "$status"
