#!/usr/bin/env bash
# A save killed at any moment: SIGKILL at random points of a piped session that saves set
# after set under one patient code leaves the old file or the new one, whole, and nothing
# else in the directory. Runs with fixed seeds; KILL_RUNS=n changes their number.
source "$(dirname "$0")/lib.sh" "$1"
cd "$WORK"
RUNS=${KILL_RUNS:-200}
SETS=400

# Set k answers item i with (i + k) mod 5, so that the file tells the sets apart.
expected_file() { local i; for i in $(seq 1 90); do printf ' %d \r\n' $(((i + $1) % 5)); done; }
for k in 0 1 2 3 4; do expected_file "$k" > "expected.$k"; done
{
  for s in $(seq 1 "$SETS"); do
    printf '\n\n\n\n'
    for i in $(seq 1 90); do echo $(((i + s) % 5)); done
    echo CASE
    printf 'n\nn\n'; printf '\n%.0s' $(seq 1 9)
    echo y
  done
} > input.txt

# Which complete set the file holds, or "bad".
which_set() {
  local k
  for k in 0 1 2 3 4; do cmp -s "$1" "expected.$k" && { echo "$k"; return; }; done
  echo bad
}

# One more save under the same code: a stray left by a killed save must go.
resave() {
  (cd "$1" && { printf '\n\n\n\n$\nCASE\nn\nn\n'; printf '\n%.0s' $(seq 1 9); echo n; } | "$PROGRAM" > /dev/null)
}

empty=0 whole=0 strays=0
for seed in $(seq 1 "$RUNS"); do
  RANDOM=$seed
  # Most kills land in the thick of the session; one in four within its first few
  # milliseconds, around the very first save.
  if [ $((RANDOM % 4)) = 0 ]; then delay=$((RANDOM % 8)); else delay=$((RANDOM % 60)); fi
  dir=$WORK/run
  rm -rf "$dir" && mkdir "$dir"
  (cd "$dir" && exec "$PROGRAM" < "$WORK/input.txt" > /dev/null) &
  pid=$!
  sleep "$(printf '0.%03d' "$delay")"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  status=$?
  names=$(cd "$dir" && ls -A)
  case "$names" in
    "") empty=$((empty + 1)) ;;
    CASE)
      [ "$(which_set "$dir/CASE")" = bad ] && fail "seed $seed (delay ${delay} ms): CASE is not one whole set"
      whole=$((whole + 1)) ;;
    *)
      # A save killed between giving its finished file a hidden name and renaming it.
      if ! printf '%s\n' "$names" | grep -qxF CASE && printf '%s\n' "$names" | grep -qvxF '.CASE.scl90.tmp'; then
        fail "seed $seed (delay ${delay} ms): the directory holds [$names]"
      fi
      strays=$((strays + 1))
      [ -f "$dir/CASE" ] && [ "$(which_set "$dir/CASE")" = bad ] && fail "seed $seed: CASE is not one whole set"
      resave "$dir"
      [ "$(cd "$dir" && ls -A)" = CASE ] || fail "seed $seed: the next save left [$(cd "$dir" && ls -A | tr '\n' ' ')]"
      cmp -s "$dir/CASE" <(for i in $(seq 1 90); do printf ' 0 \r\n'; done) || fail "seed $seed: the next save is not whole" ;;
  esac
  [ "$status" = 137 ] || [ "$status" = 0 ] || fail "seed $seed: exit status $status"
done
echo "kills: $RUNS; no file yet: $empty; one whole set: $whole; a finished file left under its hidden name: $strays"
[ "$whole" -gt $((RUNS / 2)) ] || fail "too few kills landed after a save ($whole of $RUNS)"
finish
