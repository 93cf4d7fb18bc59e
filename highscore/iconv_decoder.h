// The decoder of legacy game.dat files on systems with glibc's iconv.
#pragma once

#include "highscore/format.h"

namespace quellon::highscore {

class IconvDecoder final : public LegacyDecoder {
public:
    std::string toUtf8(std::string_view bytes) const override;
};

}  // namespace quellon::highscore
