#!/usr/bin/python3
"""Writes sunpy_reference.h: the Sun's P, B0, L0 and Carrington rotation number from SunPy.

Run once by hand, with Debian's python3-sunpy (apt-get install python3-sunpy):
    /usr/bin/python3 tests/solar/make_reference_table.py > tests/solar/sunpy_reference.h
The build never runs it; the table it wrote is committed.
"""

import warnings

import astropy
import sunpy
from astropy.time import Time
from sunpy.coordinates import sun

# UTC instants over 1950-2100: equinoxes and solstices, the extremes of P (early April and
# October) and of B0 (early March and September), both sides of leap seconds, and odd hours.
MOMENTS = [
    "1950-01-01T00:00:00",
    "1953-03-06T07:30:00",
    "1955-06-22T04:11:00",
    "1958-04-06T18:45:00",
    "1960-03-20T14:43:00",
    "1965-09-23T06:06:00",
    "1969-07-20T20:17:40",
    "1972-06-30T23:59:59",
    "1976-12-21T11:35:00",
    "1980-03-20T11:10:00",
    "1986-02-09T03:00:00",
    "1992-10-13T00:00:00",
    "1995-06-21T20:34:00",
    "1999-08-11T11:03:00",
    "2000-01-01T12:00:00",
    "2003-10-28T11:10:00",
    "2008-03-20T05:48:00",
    "2012-06-20T23:09:00",
    "2015-03-20T09:45:00",
    "2017-09-22T20:02:00",
    "2020-12-21T10:02:00",
    "2024-04-08T18:18:00",
    "2024-08-05T09:40:18",
    "2030-09-22T23:27:00",
    "2033-03-06T16:00:00",
    "2040-12-21T09:33:00",
    "2045-09-07T02:15:00",
    "2050-03-20T09:20:00",
    "2063-06-21T03:00:00",
    "2075-10-09T13:00:00",
    "2088-12-21T21:56:00",
    "2100-12-31T23:59:00",
]


def main():
    warnings.simplefilter("ignore")
    print(f"// Written by tests/solar/make_reference_table.py with SunPy {sunpy.__version__}")
    print(f"// (astropy {astropy.__version__}): sunpy.coordinates.sun.P, B0, L0 (its defaults: light")
    print("// time to the nearest surface point, no stellar aberration) and carrington_rotation_number.")
    print("#pragma once")
    print()
    print("namespace pyrelume::reference {")
    print()
    print("struct SunAt {")
    print("    const char* utc;")
    print("    double p, b0, l0, carringtonRotation;")
    print("};")
    print()
    print("inline constexpr SunAt kSunPy[] = {")
    for moment in MOMENTS:
        t = Time(moment, scale="utc")
        p = sun.P(t).deg
        b0 = sun.B0(t).deg
        l0 = sun.L0(t).deg
        cr = sun.carrington_rotation_number(t)
        print(f'    {{"{moment}", {p:.6f}, {b0:.6f}, {l0:.6f}, {cr:.6f}}},')
    print("};")
    print()
    print("}  // namespace pyrelume::reference")


if __name__ == "__main__":
    main()
