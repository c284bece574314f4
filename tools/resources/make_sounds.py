#!/usr/bin/python3
"""Synthesises every sound the game plays: the intro jingles, the music and
one short effect per fx entry.

Sections: synthesis; pieces; encoding; main.

PCM is made here with the standard library (mono, 16 bit); effects are written
as WAV directly, jingles and music are encoded by the ffmpeg command line
(MP3 through libmp3lame, Ogg through libvorbis) with every date, tag and
encoder version stripped so the bytes repeat from run to run.
"""

import array
import concurrent.futures
import io
import math
import os
import random
import shutil
import subprocess
import sys
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402

RATE = 22050

# --- synthesis -----------------------------------------------------------------


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def note_frequency(semitone):
    """Semitones from A4 (440 Hz)."""
    return 440.0 * 2 ** (semitone / 12.0)


def tone(frequency, seconds, volume=0.3, attack=0.01, decay=None, harmonics=(1.0, 0.4, 0.2)):
    """A plucked or held tone: a few harmonics under an attack-release envelope."""
    count = int(seconds * RATE)
    decay = decay if decay is not None else seconds
    step = 2 * math.pi * frequency / RATE
    attack_samples = max(1, int(attack * RATE))
    samples = []
    for i in range(count):
        envelope = min(1.0, i / attack_samples) * math.exp(-3.0 * i / (decay * RATE))
        envelope *= min(1.0, (count - i) / 200.0)  # no click at the cut
        phase = step * i
        value = 0.0
        for n, weight in enumerate(harmonics, 1):
            value += weight * math.sin(phase * n)
        samples.append(volume * envelope * value)
    return samples


def noise(seconds, volume, seed, smoothing=0.0, sweep=0.0):
    """White noise through a one-pole low-pass whose cut-off may slide."""
    rng = random.Random(seed)
    count = int(seconds * RATE)
    samples, state = [], 0.0
    for i in range(count):
        keep = min(0.98, max(0.0, smoothing + sweep * i / count))
        state = keep * state + (1 - keep) * rng.uniform(-1, 1)
        envelope = math.exp(-4.0 * i / count) * min(1.0, (count - i) / 200.0)
        samples.append(volume * envelope * state)
    return samples


def glide(start, end, seconds, volume=0.3):
    count = int(seconds * RATE)
    samples, phase = [], 0.0
    for i in range(count):
        frequency = start + (end - start) * i / count
        phase += 2 * math.pi * frequency / RATE
        envelope = math.sin(math.pi * i / count)
        samples.append(volume * envelope * math.sin(phase))
    return samples


def mix_into(target, source, at_seconds):
    offset = int(at_seconds * RATE)
    if len(target) < offset + len(source):
        target.extend([0.0] * (offset + len(source) - len(target)))
    for i, value in enumerate(source):
        target[offset + i] += value


def pcm16(samples):
    peak = max(1e-9, max(abs(value) for value in samples))
    scale = 32000 / peak if peak > 1.0 else 32000
    return array.array("h", (int(value * scale) for value in samples)).tobytes()


# --- pieces --------------------------------------------------------------------

MINOR = [0, 2, 3, 5, 7, 8, 10]
MAJOR = [0, 2, 4, 5, 7, 9, 11]


def scale_note(scale, degree, root):
    octave, step = divmod(degree, len(scale))
    return root + 12 * octave + scale[step]


def music(seconds, root, scale, tempo, seed, bass_weight=0.5):
    """A small piece: a bass walking the chord roots and a melody drawn from a
    seeded walk over the scale, repeated every four bars."""
    rng = random.Random(seed)
    beat = 60.0 / tempo
    bar = 4 * beat
    progression = [0, 5, 3, 4]
    melody = []
    degree = 7
    for _ in range(16):
        degree = max(3, min(12, degree + rng.choice([-2, -1, -1, 0, 1, 1, 2])))
        melody.append((degree, rng.choice([1, 1, 2])))
    cache = {}

    def cached(key, maker):
        if key not in cache:
            cache[key] = maker()
        return cache[key]

    samples = silence(seconds)
    bars = int(seconds / bar)
    for b in range(bars):
        chord = progression[b % 4]
        bass = scale_note(scale, chord, root - 24)
        mix_into(samples, cached(("bass", bass), lambda: tone(note_frequency(bass), bar, 0.35 * bass_weight,
                                                              decay=bar * 1.5, harmonics=(1.0, 0.5))), b * bar)
        position = 0.0
        for degree, beats in melody[(b % 4) * 4:(b % 4) * 4 + 4]:
            if position >= 4:
                break
            pitch = scale_note(scale, degree + chord % 2, root)
            length = min(beats, 4 - position) * beat
            mix_into(samples, cached(("lead", pitch, length), lambda: tone(note_frequency(pitch), length, 0.25,
                                                                           decay=length)), b * bar + position * beat)
            position += beats
    fade = int(1.5 * RATE)
    for i in range(fade):
        samples[len(samples) - fade + i] *= 1 - i / fade
    return samples[:int(seconds * RATE)]


def jingle(notes, step, volume=0.4):
    samples = silence(len(notes) * step + 1.6)
    for i, semitone in enumerate(notes):
        mix_into(samples, tone(note_frequency(semitone), 1.2, volume, decay=0.9), i * step)
    return samples


# The effect sound of an fx id, by the first word that matches it.
def effect(fx_id, seed):
    if "slash" in fx_id:
        return noise(0.35, 0.6, seed, smoothing=0.2, sweep=0.7)
    if "smash" in fx_id or "hammer" in fx_id:
        thud = tone(70, 0.45, 0.6, decay=0.2, harmonics=(1.0, 0.3))
        mix_into(thud, noise(0.2, 0.4, seed, smoothing=0.7), 0)
        return thud
    if "arrow" in fx_id:
        return glide(1400, 500, 0.3, 0.35)
    if "shield" in fx_id:
        return tone(660, 0.6, 0.35, decay=0.4, harmonics=(1.0, 0.6, 0.5, 0.3))
    if "poison" in fx_id or "bite" in fx_id or "drain" in fx_id:
        return glide(300, 120, 0.5, 0.4)
    if "fire" in fx_id or "meteor" in fx_id:
        return noise(0.7, 0.6, seed, smoothing=0.85, sweep=-0.5)
    if "holy" in fx_id or "turning" in fx_id:
        chord = tone(note_frequency(3), 0.8, 0.2, decay=0.6)
        mix_into(chord, tone(note_frequency(7), 0.7, 0.2, decay=0.5), 0.05)
        mix_into(chord, tone(note_frequency(10), 0.6, 0.2, decay=0.4), 0.1)
        return chord
    if "bone" in fx_id:
        clicks = silence(0.4)
        for i in range(4):
            mix_into(clicks, noise(0.05, 0.5, seed + i, smoothing=0.1), i * 0.08)
        return clicks
    rng = random.Random(seed)
    return glide(rng.uniform(300, 600), rng.uniform(800, 1400), 0.45, 0.35)


# --- encoding ------------------------------------------------------------------


def wav_bytes(samples):
    buffer = io.BytesIO()
    with wave.open(buffer, "wb") as writer:
        writer.setnchannels(1)
        writer.setsampwidth(2)
        writer.setframerate(RATE)
        writer.writeframes(pcm16(samples))
    return buffer.getvalue()


def encode(samples, container):
    """The PCM encoded by ffmpeg into the container ("mp3" or "ogg"), read back
    from its standard output; no tags, no dates, no encoder version."""
    codec = ["-c:a", "libmp3lame", "-b:a", "96k"] if container == "mp3" else ["-c:a", "libvorbis", "-q:a", "3"]
    command = ["ffmpeg", "-v", "error", "-nostdin", "-f", "s16le", "-ar", str(RATE), "-ac", "1", "-i", "pipe:0",
               "-map_metadata", "-1", "-fflags", "+bitexact", "-flags:a", "+bitexact"] + codec + \
              ["-f", container, "pipe:1"]
    result = subprocess.run(command, input=pcm16(samples), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        common.fail("ffmpeg failed for %s: %s" % (container, result.stderr.decode(errors="replace")))
    return result.stdout


# --- main ----------------------------------------------------------------------

PIECES = [
    # file, maker: jingles of two to four seconds, music of twenty to forty.
    ("poweron.mp3", lambda: jingle([-12, -5, 0, 7], 0.25)),
    ("quorl_audio.ogg", lambda: jingle([0, 4, 7, 12, 16], 0.3, 0.35)),
    ("intro.mp3", lambda: music(24, 0, MINOR, 84, 11)),
    ("Oppressive Gloom.mp3", lambda: music(28, -5, MINOR, 66, 12, bass_weight=0.8)),
    ("Strength of the Titans.mp3", lambda: music(24, 2, MAJOR, 112, 13)),
    ("Final Battle of the Dark Wizards.mp3", lambda: music(26, -3, MINOR, 132, 14)),
]


def main():
    arguments = common.parse_arguments(__doc__.splitlines()[0])
    if shutil.which("ffmpeg") is None:
        common.fail("ffmpeg not found: install the Debian package ffmpeg")
    sounds = os.path.join(arguments.out, "sounds")
    for index, entry in enumerate(common.fx_entries(arguments.content)):
        common.write_bytes(os.path.join(sounds, entry["sound"]), wav_bytes(effect(entry["id"], 100 + index)))
    # ffmpeg's start-up dominates short pieces: encode while synthesising the next.
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        encodings = [(name, pool.submit(encode, maker(), name.rsplit(".", 1)[1])) for name, maker in PIECES]
        for name, encoding in encodings:
            common.write_bytes(os.path.join(sounds, name), encoding.result())


if __name__ == "__main__":
    main()
