"""The opening of every Python check over one program case's folder, run by qm_python (which
passes the folder as the first argument): `from qm_case import *` brings all of qm.py, os and
sys, the folder as `d`, and the stand-in driver's journal there as `calls`, read at the import."""

import os
import sys

from qm import *  # noqa: F401,F403 (handed on to the check)

d = sys.argv[1]
calls = read_journal(os.path.join(d, "vJoyInterface.journal"))  # noqa: F405
