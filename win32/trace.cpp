#include "win32/trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace quellon::win32::trace {
namespace {

std::FILE* open() {
    const wchar_t* name = _wgetenv(L"QUELLON_TRACE");
    if (name == nullptr || *name == L'\0') return nullptr;
    return _wfopen(name, L"ab");  // binary: lines end in LF, as on Linux
}

std::FILE* file() {
    static std::FILE* const f = open();
    return f;
}

}  // namespace

bool enabled() { return file() != nullptr; }

void event(std::string_view what) {
    std::FILE* f = file();
    if (f == nullptr) return;
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    std::fprintf(f, "%lld %.*s\n", static_cast<long long>(ns), static_cast<int>(what.size()), what.data());
    std::fflush(f);  // the reader watches the file while the game runs
}

}  // namespace quellon::win32::trace
