// What the game asks of its surroundings. Each shell implements this for
// real; quellon-sim implements it for scripts; tests implement it as doubles.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quellon {

// The best score and its holder, as game.dat stores them.
struct HighScore {
    std::int64_t score = 0;
    std::string name;  // UTF-8
};

// game.dat holds the name between double quotes on one line, unescaped, so a
// name loses its double quotes, CRs and LFs before it is kept or written; and
// its NULs, which would end it early wherever a name is a C string.
inline std::string cleanName(std::string_view name) {
    std::string clean;
    clean.reserve(name.size());
    // Whole runs at a time: a name read from a file can be 1 MiB.
    std::size_t run = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c != '"' && c != '\r' && c != '\n' && c != '\0') continue;
        clean.append(name, run, i - run);
        run = i + 1;
    }
    clean.append(name, run, name.size() - run);
    return clean;
}

// How a save ended. Kept: another copy of the game saved a score at least as
// high since this one read the file, and it was left alone.
enum class SaveOutcome { Written, Kept, Failed };

enum class Buttons { Ok, YesNo };
enum class Icon { None, Information };
enum class Answer { Ok = 1, Yes = 6, No = 7 };  // the box's answer codes

struct MessageBox {
    std::string_view title;
    std::string_view text;  // lines separated by CR LF
    Buttons buttons;
    Icon icon;
};

// An evenly spread fraction 0 <= r < 1 from 64 random bits (53 of them).
constexpr double fractionFrom(std::uint64_t bits) { return static_cast<double>(bits >> 11) * 0x1.0p-53; }

// The services the engine calls in the middle of an event; each returns at
// once. What needs an answer (a box, game.dat) is asked through the engine's
// questions instead (game/engine.h).
class Platform {
public:
    virtual ~Platform() = default;

    // Starts a WAV file of the program's folder in the background and returns
    // at once; a new sound cuts off one still playing; failures stay silent.
    virtual void playSound(std::string_view fileName) = 0;

    // A fraction r with 0 <= r < 1, evenly spread; seeded once per program run.
    virtual double randomFraction() = 0;

    // The window was closed and shown again; its load step has run.
    virtual void windowRebuilt() = 0;
    // The program ends at once; the engine takes no further event.
    virtual void endProgram() = 0;
};

}  // namespace quellon
