#!/bin/sh
# Under Wine the boxes' Chinese texts show as empty squares: Wine's dialog
# face has no Chinese and links to Windows' own CJK fonts, which Linux lacks.
# This links it to AR PL UMing (Debian's fonts-arphic-uming) in the Wine
# prefix $WINEPREFIX (~/.wine unless set). Once per prefix:
#   sh win32/wine-fonts.sh
set -e
wine=wine
command -v wine >/dev/null || wine=/usr/lib/wine/wine64
exec "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
  /v Tahoma /t REG_MULTI_SZ /d 'uming.ttc,AR PL UMing CN' /f
