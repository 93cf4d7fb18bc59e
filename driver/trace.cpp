#include "driver/trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include "highscore/store_windows.h"
#endif

namespace quellon::trace {
namespace {

// The same line on every system; a name is shown in UTF-8, as the other lines name files.
void cannotOpen(const char* name) {
    std::fputs("quellon: cannot open the trace file ", stderr);
    std::fputs(name, stderr);
    std::fputs("\n", stderr);
}

std::FILE* open() {
#ifdef _WIN32
    const wchar_t* name = _wgetenv(L"QUELLON_TRACE");
    if (name == nullptr || *name == L'\0') return nullptr;
    std::FILE* file = _wfopen(name, L"ab");  // binary: lines end in LF, as on Linux
    if (file == nullptr) cannotOpen(highscore::windows::shown(name).c_str());
#else
    const char* name = std::getenv("QUELLON_TRACE");
    if (name == nullptr || *name == '\0') return nullptr;
    std::FILE* file = std::fopen(name, "a");
    if (file == nullptr) cannotOpen(name);
#endif
    return file;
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
    std::string line = std::to_string(static_cast<long long>(ns));
    line += ' ';
    line += what;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), f);
    std::fflush(f);  // the reader watches the file while the game runs
}

}  // namespace quellon::trace
