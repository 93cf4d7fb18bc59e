// <windows.h> for the shell. Its MessageBox macro would rename the engine's
// MessageBox type wherever both are seen, so it goes.
#pragma once

#include <windows.h>
#undef MessageBox
