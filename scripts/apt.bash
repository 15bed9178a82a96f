# Package installs and edits of the machine's apt sources for scripts/setup
# and scripts/setup-windows (which source this file). Plain bash: nothing
# beyond a minimal Debian is installed when they run. Both source formats:
#   deb822 (/etc/apt/sources.list.d/debian.sources), one stanza per archive:
#     Types: deb deb-src   Suites: bookworm bookworm-updates   Components: main
#   one-line (/etc/apt/sources.list, as debootstrap writes it):
#     deb [OPTIONS] URI SUITE COMPONENT...
# A file is written only when something is missing, so every edit can run
# on every setup.

apt_deb822_sources=/etc/apt/sources.list.d/debian.sources
apt_one_line_sources=/etc/apt/sources.list

has_word() {  # WORD WORDS...
  local word=$1 w
  shift
  for w in "$@"; do [[ "$w" == "$word" ]] && return 0; done
  return 1
}

write_if_changed() {  # FILE WHAT LINES...: WHAT tells the change made
  local file=$1 what=$2
  shift 2
  if [[ "$(printf '%s\n' "$@")" != "$(cat "$file")" ]]; then
    printf '%s\n' "$@" >"$file"
    echo "setup: $what in $file"
  fi
}

# The index in WORDS of a one-line entry's suite: the word after the URI,
# which follows the type and the options in brackets, if any.
one_line_suite_index() {  # WORDS...
  local words=("$@") i=1
  if [[ "${words[1]:-}" == \[* ]]; then
    while ((i < ${#words[@]})) && [[ "${words[i]}" != *\] ]]; do ((i += 1)); done
    ((i += 1))
  fi
  echo $((i + 1))
}

is_one_line_entry() {  # WORDS...
  [[ "${1:-}" == deb || "${1:-}" == deb-src ]]
}

# The UnRAR library lives in the non-free section, and its public header only
# ships in its source package: non-free and source entries on every archive.
enable_nonfree_and_sources_in_deb822() {  # FILE
  local file=$1 line words out=()
  while IFS= read -r line || [[ -n "$line" ]]; do
    read -ra words <<<"${line#*:}"
    if [[ "$line" == Types:* ]] && ! has_word deb-src "${words[@]}"; then
      line="$line deb-src"
    elif [[ "$line" == Components:* ]] && ! has_word non-free "${words[@]}"; then
      line="$line non-free"
    fi
    out+=("$line")
  done <"$file"
  write_if_changed "$file" "enabled non-free and source packages" "${out[@]}"
}

enable_nonfree_and_sources_in_one_line() {  # FILE
  local file=$1 line words out=() have_sources=0
  grep -qE '^[[:space:]]*deb-src[[:space:]]' "$file" && have_sources=1
  while IFS= read -r line || [[ -n "$line" ]]; do
    read -ra words <<<"$line"
    if is_one_line_entry "${words[@]}" && ! has_word non-free "${words[@]}"; then
      line="$line non-free"
    fi
    out+=("$line")
    if [[ "${words[0]:-}" == deb ]] && ((!have_sources)); then
      out+=("deb-src${line#*deb}")
    fi
  done <"$file"
  write_if_changed "$file" "enabled non-free and source packages" "${out[@]}"
}

# SUITE's entries gain NEW_SUITE from the same archive (deb822: on the same
# Suites line; one-line: a copy of each binary entry of SUITE).
add_suite_in_deb822() {  # FILE SUITE NEW_SUITE
  local file=$1 suite=$2 new_suite=$3 line words out=()
  while IFS= read -r line || [[ -n "$line" ]]; do
    read -ra words <<<"${line#*:}"
    if [[ "$line" == Suites:* ]] && has_word "$suite" "${words[@]}" && ! has_word "$new_suite" "${words[@]}"; then
      line="$line $new_suite"
    fi
    out+=("$line")
  done <"$file"
  write_if_changed "$file" "added $new_suite" "${out[@]}"
}

add_suite_in_one_line() {  # FILE SUITE NEW_SUITE
  local file=$1 suite=$2 new_suite=$3 line words out=() at
  while IFS= read -r line || [[ -n "$line" ]]; do
    read -ra words <<<"$line"
    if is_one_line_entry "${words[@]}" && [[ "${words[$(one_line_suite_index "${words[@]}")]:-}" == "$new_suite" ]]; then
      return 0  # there already
    fi
  done <"$file"
  while IFS= read -r line || [[ -n "$line" ]]; do
    out+=("$line")
    read -ra words <<<"$line"
    [[ "${words[0]:-}" == deb ]] || continue
    at=$(one_line_suite_index "${words[@]}")
    if [[ "${words[at]:-}" == "$suite" ]]; then
      words[at]=$new_suite
      out+=("${words[*]}")
    fi
  done <"$file"
  write_if_changed "$file" "added $new_suite" "${out[@]}"
}

# The machine's own source files, in whichever formats it has.
enable_nonfree_and_sources() {
  if [[ -f "$apt_deb822_sources" ]]; then enable_nonfree_and_sources_in_deb822 "$apt_deb822_sources"; fi
  if [[ -f "$apt_one_line_sources" ]]; then enable_nonfree_and_sources_in_one_line "$apt_one_line_sources"; fi
}

add_suite() {  # SUITE NEW_SUITE
  if [[ -f "$apt_deb822_sources" ]]; then add_suite_in_deb822 "$apt_deb822_sources" "$1" "$2"; fi
  if [[ -f "$apt_one_line_sources" ]]; then add_suite_in_one_line "$apt_one_line_sources" "$1" "$2"; fi
}

# Installs those of PACKAGES that are not installed yet.
install_missing() {  # PACKAGES...
  local p missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "setup: installing ${missing[*]}"
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
