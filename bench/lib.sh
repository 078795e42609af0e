# Shared by the benchmark scripts: source it after setting ROOT to the repository.

# Builds the programs when the one named is missing, then prints its absolute path;
# the benchmarks exit 0 whatever happens, so a failed build ends the script with 0.
built_program() { # built_program path
  if [ ! -x "$1" ]; then
    echo "building $1" >&2
    make -C "$ROOT" >/dev/null || { echo "build failed" >&2; return 1; }
  fi
  readlink -f "$1"
}
