#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Judges a CLAP module's validation: the JSON of `clap-cpp-validator validate --json` and of
`clap-info` (descriptor and preset discovery). Prints one line per finding and exits 1 on any
failure.

usage: check-clap-validation.py VALIDATOR.json INFO.json PRESETS.json VERSION
"""
import json
import sys

# Failures that come from the validator itself, not from the plug-in (its README): it hands every
# plug-in one mono input and one mono output whatever ports the plug-in declares, so processing
# an instrument without audio inputs fails; and it expects a namespace check CLAP does not ask for.
TOOL_LIMITS = {
    "process-audio-out-of-place-basic": "the tool's fixed mono in/out buses",
    "param-fuzz-basic": "the tool's fixed mono in/out buses",
    "param-set-wrong-namespace": "a check the CLAP standard does not require",
}

# This build of the validator finds the preset-discovery factory but does not crawl it yet; it
# reports these as skipped. clap-info's preset discovery below crawls the factory instead.
NOT_RUN_BY_TOOL = {"preset-discovery-crawl", "preset-discovery-descriptor-consistency", "preset-discovery-load"}

# These must really run and pass.
REQUIRED = {
    "create-id-with-trailing-garbage",
    "state-invalid",
    "state-reproducibility-basic",
    "state-reproducibility-null-cookies",
    "state-reproducibility-flush",
    "state-buffered-streams",
    "descriptor-consistency",
}

PROGRAMS = [("Sencilla", "0"), ("Ritmica", "1"), ("Suave", "2"), ("Tensa", "3")]
PLUGIN_ID = "audio.brinmoor.assistant"


def main(validator_path, info_path, presets_path, version):
    problems = []
    results = json.load(open(validator_path))["results"]
    seen = {}
    for r in results:
        test, status, details = r["test"], r["status"], r.get("details", "")
        seen[test] = status
        if status == "success":
            print(f"pass      {test}")
        elif test == "scan-time" and status == "warning":
            # timed on a shared machine: slow is reported, not failed (the tool's own verdict)
            print(f"slow      {test}: {details}")
        elif test in TOOL_LIMITS and status == "failed":
            print(f"tool limit {test}: {details} ({TOOL_LIMITS[test]})")
        elif test in NOT_RUN_BY_TOOL and status == "skipped" and "not yet" in details:
            print(f"not run   {test}: {details} (the factory was found)")
        else:
            problems.append(f"{test}: {status}: {details}")
    for test in sorted(REQUIRED - seen.keys()):
        problems.append(f"{test}: not run")
    if len(results) < 20:
        problems.append(f"the validator ran only {len(results)} tests")

    info = json.load(open(info_path))
    plugins = info.get("plugins", [])
    shown = plugins[0]["descriptor"].get("version", "") if plugins else ""
    if shown == version:
        print(f"pass      clap-info shows version {shown}")
    else:
        problems.append(f"clap-info shows version '{shown}', expected '{version}'")

    discovery = json.load(open(presets_path)).get("preset-discovery", {})
    found = []
    for provider in discovery.get("providers", []):
        for location in provider.get("locations", []):
            for preset in location.get("presets", []):
                ids = [(p.get("abi"), p.get("id")) for p in preset.get("plugin_ids", [])]
                if location.get("kind") != 1 or ids != [("clap", PLUGIN_ID)]:
                    problems.append(f"preset {preset.get('name')} is not inside the plug-in for {PLUGIN_ID}")
                found.append((preset.get("name"), preset.get("load_key")))
    if found == PROGRAMS:
        print("pass      clap-info preset discovery lists " + ", ".join(f"{n} ({k})" for n, k in found))
    else:
        problems.append(f"clap-info preset discovery lists {found}, expected {PROGRAMS}")

    for p in problems:
        print(f"FAIL      {p}")
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
