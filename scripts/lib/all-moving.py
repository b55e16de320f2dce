"""The load of the soak and the console-load runs: every control of every device moving.
    python3 scripts/lib/all-moving.py SECONDS SCENARIO
writes Quillmere.ini (16 devices x 16 controls; device d, control c reads offset
4000 + 40*(d-1) + 4*c, hexadecimal) in the current folder, and SCENARIO, the stand-in simulator's
ramps over the whole run (axes 16-bit unsigned over the whole range, buttons 32 bits, hats
continuous in hundredths of a degree), so every value moves at every cycle."""
import sys
ms = int(float(sys.argv[1]) * 1000) + 5000
keys = ["X", "Y", "Z", "R", "U", "V", "S", "T", "Btns1", "Btns2", "Btns3", "Btns4",
        "POV1", "POV2", "POV3", "POV4"]
ini, scenario = [], ["# every control of every device moving for the whole run"]
for d in range(1, 17):
    ini.append("[Joystick%d]" % d)
    for c, key in enumerate(keys):
        offset = 0x4000 + 0x40 * (d - 1) + 4 * c
        if c < 8:
            ini.append("%s=%04X,2,0,0,65535" % (key, offset))
            scenario.append("at 0 ramp %04X 2 %d %d %d" % (offset, 100 * c, 65535 - 100 * d, ms))
        elif c < 12:
            ini.append("%s=%04X,4" % (key, offset))
            scenario.append("at 0 ramp %04X 4 %d 0xFFFFFFF0 %d" % (offset, d * 1000 + c, ms))
        else:
            ini.append("%s=%04X,4" % (key, offset))
            scenario.append("at 0 ramp %04X 4 %d 35999 %d" % (offset, 0, ms))
open("Quillmere.ini", "w").write("\r\n".join(ini) + "\r\n")
open(sys.argv[2], "w").write("\n".join(scenario) + "\n")
