#!/usr/bin/env python3
"""The instrument at 48 voices beside fluidsynth at 48 voices, on one core in one run.

fluidsynth (the Debian packages fluidsynth and fluid-soundfont-gm) plays the FluidR3 steel
guitar at 48 kHz with its reverb and chorus on; notes are struck until 48 of its voices sound,
held, and struck again whenever a voice has ended, so the count stays at 48. Its library renders
512-sample blocks through ctypes; the CPU time of the blocks alone is taken (process time around
the rendering calls, the bookkeeping between blocks left out). Then kelmo_bench's
ProcessBlock48VoicesRealFormat and ProcessBlock48Voices (48 voices, the default effects) run on
the same core.

Usage: scripts/compare-fluidsynth.py [kelmo_bench] [core]
       (defaults: build/bench/kelmo_bench, core 0)
Prints the shares of one core and the ratios. Repeat it and take the lower figures: the
machine may be shared.
"""
import ctypes
import os
import subprocess
import sys
import time

SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
RATE = 48000
BLOCK = 512
VOICES = 48
SECONDS = 20
STEEL_GUITAR = 25  # General MIDI "Acoustic Guitar (steel)", counted from 0
# The whole instrument on recordings of the real format (mono 24-bit, the quick set the tests
# generate), as it plays its Samples folder, and on the synthetic stereo recordings of the
# other engine benchmarks.
BENCHMARKS = {"ProcessBlock48VoicesRealFormat": "real-format recordings",
              "ProcessBlock48Voices": "synthetic stereo recordings"}


def fluidsynth_share():
    lib = ctypes.CDLL("libfluidsynth.so.3")
    lib.new_fluid_settings.restype = ctypes.c_void_p
    lib.new_fluid_synth.restype = ctypes.c_void_p
    lib.new_fluid_synth.argtypes = [ctypes.c_void_p]
    lib.fluid_settings_setnum.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_double]
    lib.fluid_settings_setint.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.fluid_synth_sfload.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.fluid_synth_program_change.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    lib.fluid_synth_noteon.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int]
    lib.fluid_synth_noteoff.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    lib.fluid_synth_get_active_voice_count.argtypes = [ctypes.c_void_p]
    lib.fluid_synth_write_float.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p, ctypes.c_int,
                                            ctypes.c_int, ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    lib.delete_fluid_synth.argtypes = [ctypes.c_void_p]
    lib.delete_fluid_settings.argtypes = [ctypes.c_void_p]

    settings = lib.new_fluid_settings()
    lib.fluid_settings_setnum(settings, b"synth.sample-rate", float(RATE))
    lib.fluid_settings_setint(settings, b"synth.polyphony", 256)
    lib.fluid_settings_setint(settings, b"synth.reverb.active", 1)
    lib.fluid_settings_setint(settings, b"synth.chorus.active", 1)
    lib.fluid_settings_setint(settings, b"synth.cpu-cores", 1)
    synth = lib.new_fluid_synth(settings)
    if lib.fluid_synth_sfload(synth, SOUNDFONT.encode(), 1) < 0:
        sys.exit("cannot load " + SOUNDFONT + ": apt-get install fluidsynth fluid-soundfont-gm")
    channels = 15  # every channel but the drums
    for c in range(16):
        if c != 9:
            lib.fluid_synth_program_change(synth, c, STEEL_GUITAR)
    left = (ctypes.c_float * BLOCK)()
    right = (ctypes.c_float * BLOCK)()

    # Strikes notes, each on its own key and channel, until the voices reach the count.
    next_note = [0]

    def strike_until_full():
        while lib.fluid_synth_get_active_voice_count(synth) < VOICES:
            n = next_note[0]
            next_note[0] += 1
            channel = [c for c in range(16) if c != 9][n % channels]
            key = 40 + (n // channels) % 40
            lib.fluid_synth_noteoff(synth, channel, key)
            lib.fluid_synth_noteon(synth, channel, key, 100)

    strike_until_full()
    for _ in range(RATE // BLOCK):  # a second to settle before measuring
        lib.fluid_synth_write_float(synth, BLOCK, left, 0, 1, right, 0, 1)
        strike_until_full()
    blocks = SECONDS * RATE // BLOCK
    spent, voices = 0.0, 0
    for _ in range(blocks):
        strike_until_full()
        voices += lib.fluid_synth_get_active_voice_count(synth)
        start = time.process_time()
        lib.fluid_synth_write_float(synth, BLOCK, left, 0, 1, right, 0, 1)
        spent += time.process_time() - start
    lib.delete_fluid_synth(synth)
    lib.delete_fluid_settings(settings)
    return 100.0 * spent / (blocks * BLOCK / RATE), voices / blocks


def kelmo_shares(bench):
    """Shares of one core of the benchmarks in BENCHMARKS, by name."""
    pattern = "^(" + "|".join(BENCHMARKS) + ")/"
    result = subprocess.run([bench, "--benchmark_filter=" + pattern, "--benchmark_repetitions=3",
                             "--benchmark_report_aggregates_only=true"], check=True, capture_output=True,
                            text=True).stdout
    shares = {}
    for line in result.splitlines():
        for name in BENCHMARKS:
            if line.startswith(name + "/48_median"):
                shares[name] = 100.0 * float(line.split()[1]) * 1e-6 / (BLOCK / RATE)
    missing = [name for name in BENCHMARKS if name not in shares]
    if missing:
        sys.exit("no " + ", ".join(missing) + " result from " + bench)
    return shares


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else "build/bench/kelmo_bench"
    core = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    os.sched_setaffinity(0, {core})
    fluid, voices = fluidsynth_share()
    kelmo = kelmo_shares(bench)
    print(f"fluidsynth, {voices:.1f} voices, reverb and chorus on: {fluid:.2f} % of a core")
    for name, label in BENCHMARKS.items():
        print(f"kelmo, 48 voices, default effects, {label}: {kelmo[name]:.2f} % of a core, "
              f"ratio {kelmo[name] / fluid:.2f}x")


if __name__ == "__main__":
    main()
