#!/bin/bash
# SPDX-License-Identifier: ISC
# Measures how hosts reopen a Brinmoor Assistant project: builds the modules with the host-call trace
# (preset host-call-trace, build-trace/; plugin/processor/HostCallTrace.h), runs each host on them
# and prints each host's call sequence in the words of tests/processor/RestoreMachineTest.cpp, with
# the delays after the restored notes (min/median/max over the reopenings). Not part of CI (Ardour
# is large); run it by hand:
#   scripts/host-call-trace.sh [reopenings] [host...]
# hosts: ardour-lv2 ardour-vst3 jalv test-hosts validators (all when none is named).
#
# How each host is run (scripts/trace/run_hosts.py):
# - Ardour 7.3, LV2 and VST3: headless `ardour7-lua` with the "None (Dummy)" backend, as
#   scripts/ardour/restore_check.py runs it. The project is made as the user does (an import, key 9,
#   scale 2, preserve 40, chords on, two locks), then each reopening is one `ardour7-lua` process
#   that loads the session, waits 6 s, reads the parameters, saves and closes.
# - jalv 1.6.8 (console): `jackd -n NAME --no-realtime -d dummy -r 48000 -p 256`, then
#   `jalv -l STATE https://brinmoor.audio/plugins/assistant` with JACK_DEFAULT_SERVER=NAME, where
#   STATE is a saved-state folder (manifest.ttl, state.ttl) holding the Ardour LV2 project's notes,
#   locks and source and the same four settings as port values; SIGINT after 6 s.
# - The repository's test hosts: their test programs in build-trace/tests, run whole:
#   hosts-clap/clap_project_restore_test, hosts-vst3/hosts_vst3projectrestore_test,
#   hosts-lv2/hosts_lv2_state_test.
# - The validators (../shared/validators/bin): `validator -e Brinmoor-Assistant.vst3`,
#   `xvfb-run -a pluginval --strictness-level 10 --validate Brinmoor-Assistant.vst3`,
#   `clap-cpp-validator validate Brinmoor-Assistant.clap`, `clap-info Brinmoor-Assistant.clap`.
# Each run writes its trace to a file named by BRINMOOR_HOST_CALL_TRACE; the files stay in the
# folder printed at the start.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
reopenings="${1:-10}"
shift || true
hosts=("$@")
[ ${#hosts[@]} -gt 0 ] || hosts=(ardour-lv2 ardour-vst3 jalv test-hosts validators)
bash "$here/install-deps.sh" manual/ardour.txt manual/jalv.txt
export CMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-ccache}"
export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
(cd "$root" && nice cmake --preset host-call-trace >/dev/null)
targets=(Brinmoor-Assistant-lv2 Brinmoor-Assistant-vst3 Brinmoor-Assistant-clap)
for host in "${hosts[@]}"; do
  [ "$host" = test-hosts ] && targets+=(clap_project_restore_test hosts_vst3projectrestore_test hosts_lv2_state_test)
done
nice cmake --build "$root/build-trace" --target "${targets[@]}" -j2 >/dev/null
out="$(mktemp -d /tmp/brinmoor-host-call-trace-XXXXXX)"
echo "traces in $out"
exec python3 "$here/trace/run_hosts.py" "$root/build-trace" "$reopenings" "$out" "${hosts[@]}"
