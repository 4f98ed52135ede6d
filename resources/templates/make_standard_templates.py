#!/usr/bin/env python3
"""Writes standard_templates.txt, the brand's catalogue of standard tool templates that Reload
Standard Templates merges into tool_templates: code page 1252, CR LF, comma-separated fields in
the order of the tester's template list (model, description, tool type, rated torque, units,
calibrate across range, repeat count, upper %, lower %, seven mode letters, set points)."""
import pathlib

rows = []
# Adjustable click wrenches (Type II Class A), by capacity and square drive.
for cap, units, drive in [(5, "N·m", "1/4"), (12, "N·m", "1/4"), (25, "N·m", "1/4"), (30, "N·m", "3/8"),
                          (60, "N·m", "3/8"), (100, "N·m", "3/8"), (135, "N·m", "1/2"), (200, "N·m", "1/2"),
                          (340, "N·m", "1/2"), (420, "N·m", "3/4"), (550, "N·m", "3/4"), (800, "N·m", "3/4"),
                          (1000, "N·m", "1"), (1500, "N·m", "1"), (20, "lbf·ft", "1/4"), (50, "lbf·ft", "3/8"),
                          (100, "lbf·ft", "3/8"), (150, "lbf·ft", "1/2"), (250, "lbf·ft", "1/2"),
                          (600, "lbf·ft", "3/4")]:
    model = f"VCW-{cap}{'F' if units == 'lbf·ft' else ''}"
    rows.append((model, f"Click wrench {drive} in. drive", "ISO 6789 Type II Class A", cap, units, 5, 4, 4,
                 "NYNNNNY", [20, 60, 100]))
# Dial wrenches (Type I Class A).
for cap in [10, 25, 50, 100, 200, 350, 500, 750]:
    rows.append((f"VDW-{cap}", "Dial wrench, memory pointer", "ISO 6789 Type I Class A", cap, "N·m", 5, 6, 6,
                 "YNNNNNY", [20, 60, 100]))
# Fixed click wrenches (Type II Class B): one set point.
for cap in [2, 4, 6, 8, 10, 12, 15, 20, 25, 30, 40, 50]:
    rows.append((f"VFW-{cap}", "Preset click wrench, fixed", "ISO 6789 Type II Class B", cap, "N·m", 5, 6, 4,
                 "NYNNNNY", [100]))
# Adjustable screwdrivers (Type II Class D) and preset screwdrivers (Type II Class E).
for cap, units in [(40, "cN·m"), (80, "cN·m"), (120, "cN·m"), (200, "cN·m"), (300, "cN·m"), (600, "cN·m"),
                   (1, "N·m"), (2, "N·m"), (3, "N·m"), (5, "N·m"), (8, "N·m"), (11, "N·m"), (10, "lbf·in"),
                   (20, "lbf·in"), (40, "lbf·in"), (60, "lbf·in")]:
    tag = {"cN·m": "C", "N·m": "N", "lbf·in": "I"}[units]
    rows.append((f"VSD-{cap}{tag}", "Adjustable screwdriver", "ISO 6789 Type II Class D", cap, units, 5, 6, 6,
                 "NNYYNNY", [20, 60, 100]))
    rows.append((f"VSP-{cap}{tag}", "Preset screwdriver, slipping", "ISO 6789 Type II Class E", cap, units, 5, 6,
                 6, "NNYYNNY", [100]))
# Slipping wrenches (Type II Class C) and breaking wrenches (Type II Class F, G).
for cap in [5, 10, 20, 40, 60, 80, 100, 150]:
    rows.append((f"VSW-{cap}", "Slipping wrench, fixed", "ISO 6789 Type II Class C", cap, "N·m", 10, 4 if cap > 10 else 6,
                 4 if cap > 10 else 6, "NNYNNNY", [100]))
for cap in [10, 25, 50, 100, 200, 300]:
    rows.append((f"VBW-{cap}", "Breaking wrench, flexible head", "ISO 6789 Type II Class G", cap, "N·m", 5, 6, 6,
                 "NYNNNNY", [20, 60, 100]))
for cap in [5, 10, 20, 50]:
    rows.append((f"VBF-{cap}", "Breaking wrench, fixed", "ISO 6789 Type II Class F", cap, "N·m", 10, 6, 6,
                 "NYNNNNY", [100]))
# Electronic wrenches (Type I Class B, C) and the two catalogue entries with commas in their text.
for cap in [20, 40, 85, 135, 200, 340, 500, 800, 1000, 1500]:
    rows.append((f"VEW-{cap}", "Electronic wrench, torque and angle", "ISO 6789 Type I Class C", cap, "N·m", 5, 6, 4,
                 "YNNNNNY", [20, 60, 100]))
for cap in [10, 30, 60, 110]:
    rows.append((f"VBB-{cap}", "Beam wrench", "ISO 6789 Type I Class D", cap, "N·m", 5, 6, 6, "YNNNNNY",
                 [20, 60, 100]))
rows.append(("VKIT-1", "Workshop kit, 1/4, 3/8 and 1/2 in. drives", "ISO 6789 Type II Class A", 200, "N·m", 5, 4, 4,
             "NYNNNNY", [20, 60, 100]))
rows.append(("VKIT-2", "Assembly kit, screwdriver, bits, case", "ISO 6789 Type II Class D", 5, "N·m", 5, 6, 6,
             "NNYYNNY", [20, 60, 100]))


def field(text):
    text = str(text)
    return f'"{text}"' if "," in text else text


lines = []
for model, desc, kind, cap, units, repeat, upper, lower, modes, points in rows:
    fields = [model, desc, kind, cap, units, "Y", repeat, upper, lower, modes] + points
    lines.append(",".join(field(f) for f in fields))
assert len({l.split(",")[0] for l in lines}) == len(lines)
out = pathlib.Path(__file__).with_name("standard_templates.txt")
out.write_bytes(("\r\n".join(lines) + "\r\n").encode("cp1252"))
print(len(lines), "templates")
