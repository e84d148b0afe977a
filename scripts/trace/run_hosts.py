#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Runs hosts on the modules of a BRINMOOR_HOST_CALL_TRACE build and prints, for each host, the call
sequence of a project restore and the delays after the restored notes (scripts/host-call-trace.sh
says how each host is run).

    run_hosts.py TRACE_BUILD REOPENINGS OUTPUT_FOLDER HOST...

HOST: ardour-lv2, ardour-vst3, jalv, test-hosts, validators.
"""

import os
import signal
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "ardour"))
import read_trace  # noqa: E402
import restore_check  # noqa: E402

LV2_URI = restore_check.LV2_URI
# How long each reopened project is watched before the host is closed. Longer than the settle time
# (2 s) with room to spare, so that a setting that comes late is seen, not cut off.
WATCH_SECONDS = 6.0
PORT_SETTINGS = {"key": 9.0, "scale": 2.0, "preserve": 40.0, "chords": 1.0}  # restore_check.SETTINGS
VALIDATORS = os.path.join(here, "..", "..", "..", "shared", "validators", "bin")


def report(host, traces):
    """Prints the host's sequences and the delays, one reopening per trace file."""
    runs = []
    for path in traces:
        for _, entries in read_trace.read(path).items() if os.path.exists(path) else []:
            s = read_trace.summarize(entries)
            if s:
                runs.append(s)
    load = " / ".join(f"{n:.1f}" for n in os.getloadavg())
    print(f"\n== {host}: {len(runs)} restores in {len(traces)} runs (load average now {load}, {os.cpu_count()} cores)")
    if not runs:
        return
    shapes = {}
    for s in runs:
        shape = " ".join(t.split(" ", 1)[1] for t in s["tokens"])
        shapes.setdefault(shape, []).append(s)
    for shape, same in sorted(shapes.items(), key=lambda kv: -len(kv[1])):
        print(f"  {len(same)}x: " + ", ".join(same[0]["tokens"]))
        print(f"      (unchanged parameter calls left out: {same[0]['unchanged']}; ends {same[0]['end']})")
    for label, key in (("notes -> first saved setting", "first_saved_setting"),
                       ("notes -> last saved setting", "last_saved_setting"),
                       ("notes -> last parameter call", "last_parameter_call"),
                       ("notes -> first block", "first_block"),
                       ("notes -> worker ends the restore", "worker")):
        print(f"  {label}: {read_trace.figures([s[key] for s in runs])}")
    print(f"  settings changed after the notes and taken as the user's edit: {sum(s['user_settings'] for s in runs)}")


# ---- Ardour 7.3 (ardour7-lua, Dummy backend) ---------------------------------------------------

def ardour(kind, bundles, out, reopenings):
    work = tempfile.mkdtemp(prefix="brinmoor-trace-ardour-")
    env = restore_check.host_environment(bundles, work)
    project, _, _ = restore_check.make_project(kind, work, env)
    restore_check.SETTLE_SECONDS = WATCH_SECONDS
    traces = []
    for n in range(reopenings):
        trace = os.path.join(out, f"ardour-{kind}-{n + 1}.trace")
        restore_check.reopen(project.folder, project.name, dict(env, BRINMOOR_HOST_CALL_TRACE=trace))
        traces.append(trace)
    if traces:  # none when the project was only made for jalv
        report(f"Ardour 7.3 {kind.upper()} (ardour7-lua, Dummy backend)", traces)
    return project


# ---- jalv under a JACK dummy server ------------------------------------------------------------

def jalv_state(folder, states):
    """A saved jalv state (the folder `jalv -l` reads): the project's states and its settings."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "manifest.ttl"), "w") as f:
        f.write("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n"
                f"<state.ttl>\n\ta pset:Preset ;\n\tlv2:appliesTo <{LV2_URI}> ;\n\trdfs:seeAlso <state.ttl> .\n")
    ports = " ,\n".join(f'\t\t[ lv2:symbol "{sym}" ; pset:value {value:.1f} ]' for sym, value in PORT_SETTINGS.items())
    body = []
    for key in ("notes", "locks"):
        body.append(f"\t\t<urn:distrho:{key}> {restore_check.ttl_string(states[key])}")
    body.append(f"\t\t<{LV2_URI}#source> <file://{states['source']}>")
    with open(os.path.join(folder, "state.ttl"), "w") as f:
        f.write("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n"
                f"<>\n\ta pset:Preset ;\n\tlv2:appliesTo <{LV2_URI}> ;\n\tlv2:port\n{ports} ;\n"
                "\tstate:state [\n" + " ;\n".join(body) + "\n\t] .\n")


def jalv(bundles, out, reopenings, states):
    work = tempfile.mkdtemp(prefix="brinmoor-trace-jalv-")
    os.makedirs(os.path.join(work, "lv2"))
    os.symlink(os.path.join(bundles, "Brinmoor-Assistant.lv2"), os.path.join(work, "lv2", "Brinmoor-Assistant.lv2"))
    state = os.path.join(work, "state")
    jalv_state(state, states)
    server = f"brinmoor-trace-{os.getpid()}"
    env = dict(os.environ, LV2_PATH=os.path.join(work, "lv2"), JACK_DEFAULT_SERVER=server, JACK_NO_START_SERVER="1")
    jackd = subprocess.Popen(["jackd", "-n", server, "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "256"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    traces = []
    try:
        subprocess.run(["jack_wait", "-s", server, "-w", "-t", "30"], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for n in range(reopenings):
            trace = os.path.join(out, f"jalv-{n + 1}.trace")
            host = subprocess.Popen(["jalv", "-l", state, LV2_URI], env=dict(env, BRINMOOR_HOST_CALL_TRACE=trace),
                                    stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(WATCH_SECONDS)  # the watch window itself: the host is closed after it
            host.send_signal(signal.SIGINT)
            host.wait(timeout=60)
            traces.append(trace)
    finally:
        jackd.terminate()
        jackd.wait(timeout=60)
    report("jalv 1.6.8 (jackd -d dummy, jalv -l STATE)", traces)


# ---- The repository's own test hosts and the validators -----------------------------------------

TEST_HOSTS = [("CLAP test host", "tests/hosts-clap/clap_project_restore_test"),
              ("VST3 test host", "tests/hosts-vst3/hosts_vst3projectrestore_test"),
              ("LV2 test host (lilv)", "tests/hosts-lv2/hosts_lv2_state_test")]


def test_hosts(build, out):
    for label, test in TEST_HOSTS:
        name = os.path.basename(test)
        trace = os.path.join(out, f"{name}.trace")
        subprocess.run([os.path.join(build, test)], env=dict(os.environ, BRINMOOR_HOST_CALL_TRACE=trace),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        report(f"{label} ({name})", [trace])


def validators(bundles, out):
    vst3 = os.path.join(bundles, "Brinmoor-Assistant.vst3")
    clap = os.path.join(bundles, "Brinmoor-Assistant.clap")
    runs = [("Steinberg validator 3.7.14", [os.path.join(VALIDATORS, "validator"), "-e", vst3]),
            ("pluginval 1.0.3, strictness 10", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24",
                                                 os.path.join(VALIDATORS, "pluginval"), "--strictness-level", "10",
                                                 "--validate", vst3]),
            ("clap-cpp-validator", [os.path.join(VALIDATORS, "clap-cpp-validator"), "validate", clap]),
            ("clap-info", [os.path.join(VALIDATORS, "clap-info"), clap])]
    for label, command in runs:
        trace = os.path.join(out, label.split(" ")[0] + ".trace")
        subprocess.run(command, env=dict(os.environ, BRINMOOR_HOST_CALL_TRACE=trace),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        report(label, [trace])


def main():
    build, reopenings, out, hosts = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4:]
    bundles = os.path.join(os.path.abspath(build), "bin")
    os.makedirs(out, exist_ok=True)
    lv2_project = None
    if "ardour-lv2" in hosts or "jalv" in hosts:
        lv2_project = ardour("lv2", bundles, out, reopenings if "ardour-lv2" in hosts else 0)
    if "ardour-vst3" in hosts:
        ardour("vst3", bundles, out, reopenings)
    if "jalv" in hosts:
        jalv(bundles, out, reopenings, lv2_project.states())
    if "test-hosts" in hosts:
        test_hosts(build, out)
    if "validators" in hosts:
        validators(bundles, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
