// The decoder of legacy game.dat files on systems with glibc's iconv.
#pragma once

#include "highscore/format.h"

namespace quellon::highscore {

class IconvDecoder final : public LegacyDecoder {
public:
    // `from` is iconv's name of the legacy encoding.
    explicit IconvDecoder(const char* from = "GB18030") : from_(from) {}
    // Throws DecoderUnavailable when iconv cannot open the converter.
    std::string toUtf8(std::string_view bytes) const override;

private:
    const char* from_;
};

}  // namespace quellon::highscore
