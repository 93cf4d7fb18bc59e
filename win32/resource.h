// Resource ids, shared by quellon.rc and the code.
#pragma once

#define IDI_QUELLON 1
#define IDD_NAME 100
#define IDC_PROMPT 101
#define IDC_NAME 102
#define IDR_SONG_FONT 200
