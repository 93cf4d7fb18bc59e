// quellon-terminal: the game in a terminal, for a server over SSH, a text
// console or a machine without a desktop.
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "driver/trace.h"
#include "game/program_options.h"
#include "terminal/terminal.h"

namespace {

// The signals are handled in the loop, where the game can end safely.
int caught[2] = {-1, -1};

void signalled(int number) {
    const int saved = errno;  // the code that the signal interrupted may be about to read it
    const unsigned char c = static_cast<unsigned char>(number);
    if (write(caught[1], &c, 1) < 0) errno = saved;
}

SCREEN* shown = nullptr;

// Whatever way the program ends, the terminal is left as it was found.
void restore() {
    if (shown != nullptr && !isendwin()) endwin();
}

}  // namespace

int main(int argc, char** argv) {
    const auto status = quellon::answerProgramOption(argc, argv, QUELLON_VERSION, "quellon-terminal", "in a terminal");
    if (status) return *status;
    if (isatty(0) == 0 || isatty(1) == 0) {
        std::fputs("quellon-terminal: standard input and output must be a terminal\n", stderr);
        return 1;
    }
    // Names and captions are UTF-8, and so are game.dat's names: a terminal
    // in another locale still gets them right, as far as it can show them.
    std::setlocale(LC_ALL, "");
    if (std::string_view(nl_langinfo(CODESET)) != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");
    // Under a file size limit a write then fails, which the save reports.
    std::signal(SIGXFSZ, SIG_IGN);
    if (pipe2(caught, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
    struct sigaction action = {};
    action.sa_handler = signalled;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Before curses starts, so that it leaves SIGWINCH to the loop.
    for (const int number : {SIGTERM, SIGHUP, SIGINT, SIGWINCH}) sigaction(number, &action, nullptr);

    // Opened before curses takes the screen, so that a trace that cannot be is said where it stays in sight.
    quellon::trace::enabled();
    shown = newterm(nullptr, stdout, stdin);
    if (shown == nullptr) {
        std::fputs("quellon-terminal: TERM names no terminal that curses knows\n", stderr);
        return 1;
    }
    std::atexit(restore);
    cbreak(), noecho(), nonl(), keypad(stdscr, TRUE), set_escdelay(25);
    try {
        // game.dat lies where the desktop window keeps it, by the program.
        const std::string notice =
            quellon::Terminal(std::filesystem::read_symlink("/proc/self/exe").parent_path(), caught[0]).run();
        // A record still unwritten is told of once, line by line below the screen as it was before the game.
        restore();
        for (std::size_t from = 0, to = 0; from < notice.size(); from = to + 2) {
            to = std::min(notice.find("\r\n", from), notice.size());
            std::fprintf(stderr, "quellon-terminal: %.*s\n", static_cast<int>(to - from), notice.data() + from);
        }
    } catch (const std::exception& e) {
        restore();
        std::fprintf(stderr, "quellon-terminal: %s\n", e.what());
        return 1;
    }
    return 0;
}
