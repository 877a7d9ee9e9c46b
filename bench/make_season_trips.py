#!/usr/bin/env python3
"""A season of trips over one 2 km x 2 km water, as the echogram job writes
its points (latitude, longitude, depth, time): trip k runs lines 10 m apart,
east-west on even trips and north-south on odd ones, shifted by k mod 10 metres, a
point every 0.4 m (about 1,000,000 points a trip), each trip at a water level
of its own (its depths off by up to +-0.3 m). Also writes all points as
x,y,z in the water's own metres for gdal_grid (OUT/all_xyz.csv with a VRT).

    make_season_trips.py OUTDIR [--trips N]
"""
import math
import os
import random
import sys

out = sys.argv[1]
trips = int(sys.argv[sys.argv.index('--trips') + 1]) if '--trips' in sys.argv else 20
side_m = 2000.0
lat0, lon0 = 55.80, 37.90                     # south-west corner
m_per_deg_lat = 111_320.0
m_per_deg_lon = 111_320.0 * math.cos(math.radians(lat0 + 0.009))
os.makedirs(out, exist_ok=True)
random.seed(1)
with open(os.path.join(out, 'all_xyz.csv'), 'w', newline='') as xyz:
    xyz.write('x,y,z\n')
    for k in range(trips):
        level = random.uniform(-0.3, 0.3)
        t0 = 1718433000 + k * 86400             # 2024-06-15T06:30:00Z, a day a trip
        n = 0
        with open(os.path.join(out, 'trip%02d.csv' % k), 'w', newline='') as f:
            for line in range(201):
                a = min(side_m, 10.0 * line + k % 10)
                rows, flat = [], []
                along = range(5001) if line % 2 == 0 else range(5000, -1, -1)
                for i in along:
                    b = side_m * i / 5000 + random.gauss(0, 0.1)
                    x, y = (b, a) if k % 2 == 0 else (a, b)
                    x = min(side_m, max(0.0, x)); y = min(side_m, max(0.0, y))
                    r = math.hypot(x - 1000, y - 1000)
                    depth = 1.0 + 14.0 * max(0.0, 1 - (r / 1100) ** 2) + 0.8 * math.sin(x / 90) * math.cos(y / 130)
                    depth += level + random.gauss(0, 0.03)
                    t = t0 + n // 2
                    n += 1
                    rows.append('%.9f,%.9f,%.2f,2024-%s\r\n' % (
                        lat0 + y / m_per_deg_lat, lon0 + x / m_per_deg_lon, depth,
                        '06-%02dT%02d:%02d:%02d' % (15 + (t - 1718409600) // 86400, (t % 86400) // 3600,
                                                    (t % 3600) // 60, t % 60)))
                    flat.append('%.2f,%.2f,%.2f\n' % (x, y, depth))
                f.write(''.join(rows))
                xyz.write(''.join(flat))
with open(os.path.join(out, 'all_xyz.vrt'), 'w') as v:
    v.write('<OGRVRTDataSource><OGRVRTLayer name="all_xyz"><SrcDataSource>%s</SrcDataSource>'
            '<GeometryType>wkbPoint</GeometryType><GeometryField encoding="PointFromColumns" x="x" y="y" z="z"/>'
            '</OGRVRTLayer></OGRVRTDataSource>\n' % os.path.join(os.path.abspath(out), 'all_xyz.csv'))
