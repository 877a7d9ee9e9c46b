#!/usr/bin/env python3
"""Point file of a survey of a 2 km x 2 km water: lawnmower lines about 10 m
apart, a point about every 0.4 m along them (1,005,201 points by default),
latitude, longitude, depth, time, as the echogram job writes them. The boat
wanders off its lines by a few metres and GPS fixes scatter by decimetres, as
on the water (a perfectly regular lattice is no survey).

    make_lake_points.py OUT [--lines N] [--per-line M]
"""
import math
import random
import sys

out = sys.argv[1]
lines = int(sys.argv[sys.argv.index('--lines') + 1]) if '--lines' in sys.argv else 201
per_line = int(sys.argv[sys.argv.index('--per-line') + 1]) if '--per-line' in sys.argv else 5001
side_m = 2000.0
lat0, lon0 = 55.80, 37.90                     # south-west corner
m_per_deg_lat = 111_320.0
m_per_deg_lon = 111_320.0 * math.cos(math.radians(lat0 + 0.009))
random.seed(1)
with open(out, 'w', newline='') as f:
    for k in range(lines):
        y_line = side_m * k / (lines - 1)
        phase = random.uniform(0, 2 * math.pi)
        cols = range(per_line) if k % 2 == 0 else range(per_line - 1, -1, -1)
        rows = []
        for i in cols:
            x = min(side_m, max(0.0, side_m * i / (per_line - 1) + random.gauss(0, 0.1)))
            y = min(side_m, max(0.0, y_line + 2.0 * math.sin(x / 150 + phase) + random.gauss(0, 0.1)))
            r = math.hypot(x - 1000, y - 1000)
            depth = 1.0 + 14.0 * max(0.0, 1 - (r / 1100) ** 2) + 0.8 * math.sin(x / 90) * math.cos(y / 130)
            rows.append('%.9f,%.9f,%.2f,2024-06-15T06:30:00\r\n'
                        % (lat0 + y / m_per_deg_lat, lon0 + x / m_per_deg_lon, depth))
        f.write(''.join(rows))
