#!/usr/bin/env bash
# Fails when a shared library exports anything but the hps API: every defined
# dynamic symbol, demangled, must name an hps entity (hpsReadVRMLFile,
# hpsVRMLError::GetMSG, hpsSeparator::addChild, operator<<(..., hpsPoint const&)).
set -euo pipefail
nm_tool=${NM:-nm}
status=0
for lib in "$@"; do
  symbols=$("$nm_tool" -D --defined-only "$lib" | awk '{print $3}' | grep -v '^$' | c++filt)
  count=$(printf '%s\n' "$symbols" | wc -l)
  bad=$(printf '%s\n' "$symbols" | grep -Ev '^(_init|_fini|_edata|_end|__bss_start)$' \
        | grep -Ev '^(typeinfo|typeinfo name|vtable|VTT|non-virtual thunk to|virtual thunk to|guard variable for)? ?(for )?hps' \
        | grep -Ev '^operator<<\(std::(ostream|basic_ostream<char, std::char_traits<char> >)&, hpsPoint const&\)$' || true)
  # The library's internal namespace starts with "hps" too: never exported.
  bad+=$(printf '%s\n' "$symbols" | grep 'hpsvrml' || true)
  if [ -n "$bad" ]; then
    echo "$lib exports internal symbols:"; printf '  %s\n' "$bad" | head -40; status=1
  fi
  for name in yylex yyparse hpsvrml_yylex hpsvrml_yyparse beginNode currentLine recordError SceneBuilder; do
    if printf '%s\n' "$symbols" | grep -q "$name"; then echo "$lib exports $name"; status=1; fi
  done
  echo "$lib: $count exported symbols checked"
done
exit $status
