#!/usr/bin/env python3
"""Writes the benchmark logs: a sounder CSV log of full rows and an NMEA log.

make_logs.py OUTDIR [ROWS]  ->  OUTDIR/bench.csv (ROWS full rows),
                                OUTDIR/short.csv (ROWS short rows: lat,lon,depth),
                                OUTDIR/bench.log (ROWS fixes: GGA, GSA, DBT, RMC every 10th)
"""
import os
import random
import sys


def nmea_checksum(body):
    c = 0
    for ch in body:
        c ^= ord(ch)
    return "%02X" % c


def main():
    out = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    os.makedirs(out, exist_ok=True)
    rnd = random.Random(7)

    with open(os.path.join(out, "bench.csv"), "w", newline="") as f:
        f.write("Channel;Frame;Time1;Time2;Range;Depth;Keel;Temp;Speed;Track;Heading;Easting;Northing;Ms;Alt\r\n")
        x, y = 4200000, 7500000
        depth = 20.0
        lines = []
        for k in range(rows):
            x += rnd.choice((0, 1, 1, 2))
            y += rnd.choice((0, 1, 2))
            depth = max(1.0, depth + rnd.uniform(-0.3, 0.3))
            lines.append("Downscan;%d;0;0;60.000000;%.6f;0.000000;12.5;3.1;1.2;1.3;%d;%d;%d;120\r\n"
                         % (k, depth, x, y, k * 100))
            if len(lines) >= 10000:
                f.write("".join(lines))
                lines.clear()
        f.write("".join(lines))

    with open(os.path.join(out, "short.csv"), "w", newline="") as f:
        f.write("lat,lon,depth\r\n")
        lat, lon, depth = 55.75, 37.61, 5.0
        lines = []
        for k in range(rows):
            lat += rnd.uniform(0, 0.00001)
            lon += rnd.uniform(0, 0.000015)
            depth = max(0.5, depth + rnd.uniform(-0.05, 0.05))
            lines.append("%.6f,%.6f,%.2f\r\n" % (lat, lon, depth))
            if len(lines) >= 10000:
                f.write("".join(lines))
                lines.clear()
        f.write("".join(lines))

    with open(os.path.join(out, "bench.log"), "w", newline="") as f:
        lat, lon = 55 * 60 + 45.0, 37 * 60 + 37.0  # minutes
        depth = 30.0
        lines = []
        for k in range(rows):
            lat += rnd.uniform(0, 0.0006)
            lon += rnd.uniform(0, 0.0009)
            depth = max(2.0, depth + rnd.uniform(-0.4, 0.4))
            t = k % 86400
            hh, mm, ss = t // 3600, t // 60 % 60, t % 60
            la = "%02d%07.4f" % (lat // 60, lat % 60)
            lo = "%03d%07.4f" % (lon // 60, lon % 60)
            if k % 10 == 0:
                body = "GPRMC,%02d%02d%02d.00,A,%s,N,%s,E,3.1,45.0,150626,,,A" % (hh, mm, ss, la, lo)
                lines.append("$%s*%s\r\n" % (body, nmea_checksum(body)))
            body = "GPGGA,%02d%02d%02d.00,%s,N,%s,E,1,08,0.9,120.0,M,14.0,M,," % (hh, mm, ss, la, lo)
            lines.append("$%s*%s\r\n" % (body, nmea_checksum(body)))
            body = "GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1"
            lines.append("$%s*%s\r\n" % (body, nmea_checksum(body)))
            body = "SDDBT,%.1f,f,%.1f,M,%.1f,F" % (depth, depth * 0.3048, depth / 6)
            lines.append("$%s*%s\r\n" % (body, nmea_checksum(body)))
            if len(lines) >= 10000:
                f.write("".join(lines))
                lines.clear()
        f.write("".join(lines))


if __name__ == "__main__":
    main()
