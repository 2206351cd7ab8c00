#!/usr/bin/env python3
# Writes haversine_cases.inc: great-circle distances on a sphere of the
# authalic radius (6371072 m), from geographiclib's exact geodesics with
# flattening 0. Run: python3 haversine.py > haversine_cases.inc
from geographiclib.geodesic import Geodesic

sphere = Geodesic(6371072.0, 0.0)
points = [
    (0.0, 0.0, 0.0, 1.0),
    (0.0, 0.0, 1.0, 0.0),
    (-1.5, 52.2, -1.49, 52.21),
    (151.2093, -33.8688, 174.7633, -36.8485),
    (-0.1278, 51.5074, -74.006, 40.7128),
    (179.9, 10.0, -179.9, 10.0),
    (10.0, 89.9, -170.0, 89.9),
    (12.49, 41.89, 12.4901, 41.8901),
    (0.0, 0.0, 179.0, 0.5),
]
print("// Made by haversine.py; lon1, lat1, lon2, lat2 in degrees, metres.")
for lon1, lat1, lon2, lat2 in points:
    s = sphere.Inverse(lat1, lon1, lat2, lon2)["s12"]
    print("{%r, %r, %r, %r, %.9f}," % (lon1, lat1, lon2, lat2, s))
