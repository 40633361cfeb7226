#!/usr/bin/env python3
"""Renders the sound clips described in content/sounds/sounds.json into WAV files beside it.

Each clip is a list of layers mixed together: a tone (sine, triangle, square, saw) gliding
exponentially between two pitches, or low-passed noise, each with a short attack and an
exponential fade to silence at its end. Output: 16-bit mono PCM at the descriptor's rate.
The noise is seeded per clip, so the files come out the same on every run.

    scripts/make_sounds.py [SOUNDS_DIR]
"""
import json
import math
import os
import random
import struct
import sys
import wave


def render_layer(layer, rate, rng):
    n = int(layer["seconds"] * rate)
    attack = max(1, int(layer.get("attack", 0.005) * rate))
    gain = layer.get("gain", 0.5)
    wave_kind = layer["wave"]
    f0, f1 = layer.get("from", 440.0), layer.get("to", layer.get("from", 440.0))
    cutoff = layer.get("lowpass", 0.0)
    alpha = 1.0 - math.exp(-2.0 * math.pi * cutoff / rate) if cutoff else 1.0
    phase, low = 0.0, 0.0
    out = []
    for i in range(n):
        t = i / max(1, n - 1)
        freq = f0 * (f1 / f0) ** t
        phase = (phase + freq / rate) % 1.0
        if wave_kind == "sine":
            s = math.sin(2 * math.pi * phase)
        elif wave_kind == "triangle":
            s = 4 * abs(phase - 0.5) - 1
        elif wave_kind == "square":
            s = 1.0 if phase < 0.5 else -1.0
        elif wave_kind == "saw":
            s = 2 * phase - 1
        elif wave_kind == "noise":
            low += alpha * (rng.uniform(-1, 1) - low)
            s = low * (1.0 if not cutoff else min(4.0, 1.0 / max(alpha, 1e-3)) ** 0.5)
        else:
            raise ValueError("unknown wave " + wave_kind)
        envelope = min(1.0, i / attack) * math.exp(-4.5 * t) * (1.0 - t) ** 0.5
        out.append(s * envelope * gain)
    return out


def render_clip(name, layers, rate):
    rng = random.Random(name)
    length = max(int((l.get("start", 0.0) + l["seconds"]) * rate) for l in layers)
    mix = [0.0] * length
    for layer in layers:
        start = int(layer.get("start", 0.0) * rate)
        for i, s in enumerate(render_layer(layer, rate, rng)):
            mix[start + i] += s
    peak = max(1e-9, max(abs(s) for s in mix))
    scale = min(1.0, 0.9 / peak)
    return [int(max(-1.0, min(1.0, s * scale)) * 32767) for s in mix]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "content", "sounds")
    with open(os.path.join(folder, "sounds.json")) as f:
        spec = json.load(f)
    rate = spec["sampleRate"]
    for name, layers in sorted(spec["clips"].items()):
        samples = render_clip(name, layers, rate)
        with wave.open(os.path.join(folder, name + ".wav"), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(rate)
            w.writeframes(struct.pack("<%dh" % len(samples), *samples))
        print("wrote %s.wav (%.2f s)" % (name, len(samples) / rate), file=sys.stderr)


if __name__ == "__main__":
    main()
