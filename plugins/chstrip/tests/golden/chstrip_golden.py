#!/usr/bin/env python3
"""Golden values of the channel strip's EQ sections and compressor, written independently
of the C++ code from the strip's design rules. Prints a C++ header for the tests:
    chstrip_golden.py > ChStripGolden.h
"""
import cmath
import math

REF = 18.0  # reference level of every section, dB
SHELF_E = 0.32
PEAK_E = 0.70


def lin(db):
    return 0.0 if db == -100.0 else 10.0 ** (db / 20.0)


def peaking(fs, f, g, q, e=PEAK_E, ref=REF):
    if fs < 44100 and f > fs / 2 - 10:
        return (1.0, 0.0, 0.0, 0.0, 0.0)
    bands = [(48000, 2000, 1.25513, 0.0301, 0.00004817),
             (88200, 2000, 1.25686, 0.02143, 0.00004103),
             (96000, 4000, 1.29486, 0.0317, 0.00002462),
             (math.inf, 4000, 1.21531, 0.02382, 0.00002004)]
    for below, limit, c0, c1, c2 in bands:
        if fs < below:
            break
    o = c0 - c1 * math.log2(q) - c2 * f
    if f > limit and o <= 1:
        q = max(o * q, 0.1)
    k = math.tan(math.pi * f / fs)
    w = 1.0 / (q * lin(abs(g) - ref) ** e)
    u = lin(abs(g))
    a, c = 1 + k * k, k * w
    if g >= 0:
        d = a + c
        return ((a + c * u) / d, 2 * (k * k - 1) / d, (a - c * u) / d, -2 * (k * k - 1) / d, (c - a) / d)
    v = a + c * u
    return ((a + c) / v, 2 * (k * k - 1) / v, (a - c) / v, -2 * (k * k - 1) / v, (c * u - a) / v)


def low_shelf(fs, f, g, e=SHELF_E, ref=REF):
    if fs < 44100 and f > fs / 2 - 10:
        return (1.0, 0.0, 0.0, 0.0, 0.0)
    k = math.tan(math.pi * f / fs)
    h = lin(abs(g))
    t = k * lin(ref) ** e * h ** (1 - e)
    if g >= 0:
        return ((1 + t) * h / (t + h), -(1 - t) * h / (t + h), 0.0, (h - t) / (t + h), 0.0)
    v = t / h
    return ((1 + v) / (1 + t), -(1 - v) / (1 + t), 0.0, (1 - t) / (1 + t), 0.0)


def high_shelf(fs, f, g, e=SHELF_E, ref=REF):
    if fs < 44100 and f > fs / 2 - 10:
        return (1.0, 0.0, 0.0, 0.0, 0.0)
    k = math.tan(math.pi * f / fs)
    gl = lin(g)
    corner = k * lin(ref) ** (-e)
    if g >= 0:
        m = corner * gl ** (-(1 - e))
        d = m * gl + 1
        return ((1 + m) * gl / d, -(1 - m) * gl / d, 0.0, (1 - m * gl) / d, 0.0)
    m = corner * gl ** (1 - e)
    return ((m + gl) / (1 + m), (m - gl) / (1 + m), 0.0, (1 - m) / (1 + m), 0.0)


def response_db(c, f, fs):
    z = cmath.exp(-1j * 2 * math.pi * f / fs)
    h = (c[0] + c[1] * z + c[2] * z * z) / (1 - c[3] * z - c[4] * z * z)
    p = abs(h) ** 2
    return 10 * math.log10(p) if p > 0 else -100.0


def ratio(step):
    if step <= 60:
        return 1 + 0.05 * step
    if step <= 70:
        return 4.1 + 0.1 * (step - 61)
    if step <= 80:
        return 5.2 + 0.2 * (step - 71)
    if step <= 86:
        return 7.5 + 0.5 * (step - 81)
    if step <= 96:
        return 11 + (step - 87)
    if step <= 106:
        return 22 + 2 * (step - 97)
    if step <= 112:
        return 45 + 5 * (step - 107)
    return [80, 90, 100, 150, 200, 300, 500, 3000][step - 113]


def compressor(drive, p5, p6, ratio_step):
    """Threshold dB, makeup target and ratio term after setting the four parameters."""
    d = -0.2 * drive
    r = 0.2 * p5 - 20
    if r < 0:
        r += d
        if d >= -6.2:
            r = r * d / -6.2
    else:
        r += d
    thr = min(max(r, -54.0), 0.0)
    term = 1 - 1 / ratio(ratio_step)
    makeup = 10 ** (-(term * thr * 0.005 * p6) / 20)
    return thr, makeup, term


def curve_db(x, thr, term, knee):
    b = max(x - thr, -30.0) / 20
    if thr == 0:
        knee = 2
    if knee == 0:
        c = 10 ** (-term * b) if b > 1.3 else (10 ** (-term * 0.19231 * (b + 1.3) ** 2) if b > -1.3 else 1.0)
    elif knee == 1:
        c = 10 ** (-term * b) if b > 0.5 else (10 ** (-term * 0.5 * (b + 0.5) ** 2) if b > -0.5 else 1.0)
    else:
        c = 10 ** (-term * b) if b > 0 else 1.0
    return x + 20 * math.log10(c)


EQ = []  # (label, design kind, fs, f, gain, q, at)
for g in (12.0, -12.0):
    for at in (20.0, 100.0, 1000.0, 10000.0):
        EQ.append(("low shelf 100 Hz", 1, 44100.0, 100.0, g, 0.0, at))
for g in (6.0, -6.0, 18.0):
    for at in (1000.0, 10000.0, 20000.0, 22000.0):
        EQ.append(("high shelf 10 kHz", 2, 44100.0, 10000.0, g, 0.0, at))
for at in (1000.0, 2000.0, 4000.0):
    EQ.append(("peak 2 kHz +6 Q1", 0, 44100.0, 2000.0, 6.0, 1.0, at))
for at in (500.0, 1000.0, 2000.0):
    EQ.append(("peak 1 kHz -12 Q1.59", 0, 44100.0, 1000.0, -12.0, 1.59, at))
for fs in (44100.0, 48000.0, 88200.0, 96000.0, 192000.0):
    for at in (5000.0, 10000.0, 15000.0):
        EQ.append(("peak 10 kHz +6 Q1", 0, fs, 10000.0, 6.0, 1.0, at))
for at in (1250.0, 2500.0, 5000.0):
    EQ.append(("peak 2.5 kHz +9 Q0.5", 0, 44100.0, 2500.0, 9.0, 0.5, at))
for at in (6000.0, 12000.0, 24000.0):
    EQ.append(("peak 12 kHz -15 Q4 at 192k", 0, 192000.0, 12000.0, -15.0, 4.0, at))
for at in (100.0, 5000.0):
    EQ.append(("peak 20 Hz +3 Q16", 0, 48000.0, 20.0, 3.0, 16.0, at))
EQ.append(("high shelf 20 kHz at 32k passes", 2, 32000.0, 20000.0, 12.0, 0.0, 1000.0))
EQ.append(("high shelf 20 kHz at 44.1k", 2, 44100.0, 20000.0, 12.0, 0.0, 21000.0))

COMP = []  # (drive, p5, p6, ratio step, knee, x)
for drive, p5, p6, rs in ((100, 100, 100, 120), (20, 0, 100, 60), (31, 0, 100, 60), (200, 0, 200, 60),
                          (0, 0, 100, 120), (0, 150, 100, 100), (60, 40, 30, 90)):
    for knee in (0, 1, 2):
        for x in (0.0, -6.0, -20.0, -35.0, -40.0, -60.0):
            COMP.append((drive, p5, p6, rs, knee, x))


def main():
    design = {0: lambda c: peaking(c[2], c[3], c[4], c[5]),
              1: lambda c: low_shelf(c[2], c[3], c[4]),
              2: lambda c: high_shelf(c[2], c[3], c[4])}
    out = ["// Generated by chstrip_golden.py at build time; do not edit.", "#pragma once", "",
           "namespace qb::test::golden {", "",
           "struct EqCase { const char* label; int design; double sampleRate; double frequency; double gainDb;",
           "                double q; double at; double expectedDb; };",
           "inline constexpr EqCase kEqCases[] = {"]
    for c in EQ:
        db = response_db(design[c[1]](c), c[6], c[2])
        out.append('    { "%s", %d, %r, %r, %r, %r, %r, %.12g },' % (c + (db,)))
    out += ["};", "",
            "struct CompressorCase { int drive; int thresholdOffset; int makeupAmount; int ratio; int knee;",
            "                        double inputDb; double thresholdDb; double makeupTarget; double outputDb; };",
            "inline constexpr CompressorCase kCompressorCases[] = {"]
    for c in COMP:
        thr, makeup, term = compressor(*c[:4])
        out.append("    { %d, %d, %d, %d, %d, %r, %.12g, %.12g, %.12g }," % (c + (thr, makeup,
                                                                                 curve_db(c[5], thr, term, c[4]))))
    out += ["};", "", "} // namespace qb::test::golden", ""]
    print("\n".join(out))


if __name__ == "__main__":
    main()
