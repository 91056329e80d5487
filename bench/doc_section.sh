# Sourced by the benchmark scripts: puts a section of figures into
# docs/benchmarks.md in place of the one under the same heading (or at the
# end when there is none), leaving the other sections as they are.
#
#   write_section '## HEADING' "$section"    (section: the heading and its text)
write_section() {
  local heading=$1 section=$2 doc=docs/benchmarks.md scratch
  [[ -f $doc ]] || printf '# Benchmarks\n' >"$doc"
  scratch=$(mktemp -d)
  printf '%s\n' "$section" >"$scratch/section"
  awk -v heading="$heading" -v file="$scratch/section" '
    BEGIN { while ((getline line < file) > 0) section = section line "\n" }
    $0 == heading { skipping = 1; if (!done) { printf "%s", section; done = 1 }; next }
    skipping && /^## / { skipping = 0; print "" }
    !skipping { print }
    END { if (!done) printf "\n%s", section }
  ' "$doc" >"$scratch/doc"
  cp "$scratch/doc" "$doc"
  rm -rf "$scratch"
  echo
  echo "bench: written to $doc"
}
