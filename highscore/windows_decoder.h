// The decoder of legacy game.dat files on Windows: the system's own GB18030
// tables (code page 54936).
#pragma once

#include "highscore/format.h"

namespace quellon::highscore {

class WindowsDecoder final : public LegacyDecoder {
public:
    std::string toUtf8(std::string_view bytes) const override;
};

}  // namespace quellon::highscore
