# The Release stage's check that its tests run the very programs and modules the main job built
# and installed, sourced by scripts/test (and by tests/main_job_binaries_test.sh). Not a program.
# The build names its list of those files in its cache (QB_INSTALLED_BINARIES_LIST): the file's
# name is written only there.

# installed_binaries_list BUILD: prints the path of BUILD's list of the files of what it installs;
# says why on stderr and fails where the build names none.
installed_binaries_list() {
  local list
  list=$(sed -n 's/^QB_INSTALLED_BINARIES_LIST:INTERNAL=//p' "$1/CMakeCache.txt" 2>/dev/null)
  if [ -z "$list" ]; then
    echo "test: $1/CMakeCache.txt names no list of the installed binaries (QB_INSTALLED_BINARIES_LIST)" >&2
    return 1
  fi
  printf '%s\n' "$list"
}

# note_main_job_binaries BUILD SUMS: writes the checksum of every file of BUILD's list to SUMS
# (removed first). A list that is missing or unreadable leaves SUMS missing, and says so.
note_main_job_binaries() {
  local build=$1 sums=$2 list
  rm -f "$sums"
  list=$(installed_binaries_list "$build") || return 1
  if ! [ -r "$list" ]; then
    echo "test: the build's list of the installed binaries, $list, is missing" >&2
    return 1
  fi
  tr '\n' '\0' <"$list" | xargs -0r sha256sum >"$sums"
}

# check_main_job_binaries SUMS PREFIX: fails, saying why, where SUMS is missing or empty, holds
# fewer files than the programs and modules (ELF files) installed in PREFIX, or names a file
# that changed since.
check_main_job_binaries() {
  local sums=$1 prefix=$2
  if ! [ -s "$sums" ]; then
    echo "test: no checksums of the main job's binaries ($sums is missing or empty): nothing shows that the Release tests run what users run"
    return 1
  fi
  local installed=() file
  while IFS= read -r -d '' file; do
    head -c 4 -- "$file" | cmp -s - <(printf '\177ELF') && installed+=("$file")
  done < <(find -H "$prefix" -type f -print0 2>/dev/null)
  local compared
  compared=$(wc -l <"$sums")
  if [ "${#installed[@]}" -eq 0 ]; then
    echo "test: no programs or modules installed in $prefix: the main job's binaries are compared with nothing"
    return 1
  fi
  if [ "$compared" -lt "${#installed[@]}" ]; then
    echo "test: $compared checksums of the main job's binaries for ${#installed[@]} programs and modules installed in $prefix; not compared:"
    local names
    names=$(sed 's|^[0-9a-f]*  .*/||' "$sums")
    for file in "${installed[@]}"; do
      grep -qxF -- "${file##*/}" <<<"$names" || echo "  ${file#"$prefix"/}"
    done | head -n 20
    return 1
  fi
  local changed
  changed=$(sha256sum --check --quiet "$sums" 2>/dev/null | sed 's/: FAILED.*//')
  if [ -n "$changed" ]; then
    echo "test: the Release build relinked or rebuilt what the main job built, so its tests would not run what users run:"
    echo "$changed" | head -n 20
    return 1
  fi
  echo "test: the Release build holds the main job's $compared programs and modules as it built them"
}
