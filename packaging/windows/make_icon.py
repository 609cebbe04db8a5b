# SPDX-License-Identifier: GPL-3.0-or-later
# The window icon as a Windows icon, scaled to the sizes Explorer, the taskbar and the Start menu
# ask for: python3 make_icon.py <icon.png> <icon.ico> (Pillow, Debian's python3-pil).
import sys

from PIL import Image

Image.open(sys.argv[1]).save(sys.argv[2], sizes=[(s, s) for s in (16, 20, 24, 32, 40, 48, 64, 256)])
