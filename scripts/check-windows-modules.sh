#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Checks the cross-built Windows modules in <build>/bin: each is a 64-bit Windows DLL, exports its
# format's entry points and nothing else, carries the editor, and imports only DLLs that Windows
# itself ships (no libstdc++, libgcc or winpthread beside it).
#   bash scripts/check-windows-modules.sh build-win
set -euo pipefail
build="${1:?usage: check-windows-modules.sh <build dir>}"
objdump=x86_64-w64-mingw32-objdump

# DllMain is the DLL's own entry point, exported by the framework.
declare -A modules=(
  ["$build/bin/Brinmoor-Assistant.vst3/Contents/x86_64-win/Brinmoor-Assistant.vst3"]="DllMain ExitDll GetPluginFactory InitDll"
  ["$build/bin/Brinmoor-Assistant.clap"]="DllMain clap_entry"
)
# DLLs of every Windows installation (lower case); msvcrt and the universal CRT are the C runtime.
system_dlls=" kernel32.dll user32.dll gdi32.dll opengl32.dll comdlg32.dll shell32.dll ole32.dll
  oleaut32.dll advapi32.dll shlwapi.dll winmm.dll dwmapi.dll uxtheme.dll imm32.dll version.dll
  msvcrt.dll ucrtbase.dll "
# One space between names, so that the last name of a line matches as the others do.
system_dlls=" $(xargs <<<"$system_dlls") "

status=0
for module in "${!modules[@]}"; do
  if [ ! -f "$module" ]; then
    echo "MISSING  $module"
    status=1
    continue
  fi
  dump="$($objdump -p "$module")"
  if ! grep -q 'file format pei-x86-64' <<<"$dump"; then
    echo "FAIL     $module is not a 64-bit Windows module"
    status=1
  fi
  exports="$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort | xargs)"
  imports="$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump" | xargs)"
  echo "$module"
  echo "  exports: $exports"
  echo "  imports: $imports"
  if [ "$exports" != "${modules[$module]}" ]; then
    echo "FAIL     exports should be exactly: ${modules[$module]}"
    status=1
  fi
  # The editor draws through OpenGL in a Win32 window: a module without these has no editor.
  for needed in OPENGL32.dll USER32.dll; do
    if ! grep -qiw "$needed" <<<"$imports"; then
      echo "FAIL     does not import $needed: built without its editor"
      status=1
    fi
  done
  for dll in $imports; do
    lower="$(tr '[:upper:]' '[:lower:]' <<<"$dll")"
    case "$system_dlls" in
      *" $lower "*) ;;
      *)
        case "$lower" in
          api-ms-win-crt-*.dll) ;;
          *) echo "FAIL     imports $dll, which Windows does not ship"; status=1 ;;
        esac
        ;;
    esac
  done
done
[ $status -eq 0 ] && echo "Windows modules: exports and imports as expected"
exit $status
