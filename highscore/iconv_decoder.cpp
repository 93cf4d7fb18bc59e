#include "highscore/iconv_decoder.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace quellon::highscore {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::size_t kSlice = 4096;

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)), error_(ok() ? 0 : errno) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    int error() const { return error_; }

    // Converts all of `bytes`, handing each converted piece to `sink`. At a
    // bad or cut-off sequence `bad(err)` decides: true skips one byte and
    // goes on, false stops. Returns whether every byte was converted.
    template <class Sink, class Bad>
    bool run(std::string_view bytes, Sink sink, Bad bad) {
        char* in = const_cast<char*>(bytes.data());  // iconv does not write through it
        std::size_t inLeft = bytes.size();
        bool clean = true;
        char buffer[4096];
        while (inLeft > 0) {
            // A slice at a time: each call's cost then stays bounded, also
            // for checkers that look at the whole input on every call.
            std::size_t slice = std::min(inLeft, kSlice);
            const std::size_t sliced = slice;
            char* out = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t rc = iconv(cd_, &in, &slice, &out, &outLeft);
            const int err = errno;
            inLeft -= sliced - slice;
            sink(std::string_view(buffer, static_cast<std::size_t>(out - buffer)));
            if (rc != static_cast<std::size_t>(-1) || err == E2BIG) continue;
            // A sequence cut by the slice's end, not by the input's: the next
            // slice starts with it.
            if (err == EINVAL && inLeft > slice) continue;
            clean = false;
            if (!bad(err)) break;
            ++in;
            --inLeft;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return clean;
    }

private:
    iconv_t cd_;
    int error_;
};

}  // namespace

std::string IconvDecoder::toUtf8(std::string_view bytes) const {
    Converter gb("UTF-8", from_);
    // Out of file descriptors or memory, say: the bytes may well be a good
    // name, so they must not turn into U+FFFD.
    if (!gb.ok()) {
        throw DecoderUnavailable(std::string("cannot open the ") + from_ +
                                 " converter: " + std::generic_category().message(gb.error()));
    }
    std::string text;
    text.reserve(bytes.size() * 3 / 2);
    gb.run(
        bytes, [&text](std::string_view piece) { text += piece; },
        [&text](int err) {
            text += kReplacement;
            return err != EINVAL;  // EINVAL: a sequence cut off by the end
        });
    return text;
}

}  // namespace quellon::highscore
