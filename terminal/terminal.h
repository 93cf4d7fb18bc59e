// The game in a terminal: the form in character cells, drawn with curses,
// on the driver's loop.
#pragma once

#include <curses.h>

#include <filesystem>
#include <optional>
#include <string>

#include "driver/driver.h"

namespace quellon {

class Terminal final : public Shell {
public:
    // Curses is set up; game.dat lies by the program in `folder`. `signals`
    // is a descriptor that carries the numbers of the signals caught.
    Terminal(const std::filesystem::path& folder, int signals);
    // Runs until the program ends; what the player must be told then.
    std::string run();

private:
    // The form in character cells: the menu bar, the board (two columns a
    // cell) and the panel beside it, and a line for messages below.
    static constexpr int kWidth = 40, kHeight = 24;

    void draw(const GameState&) override { dirty_ = true; }
    void showBox(const Box& box) override;
    void arm(std::optional<std::int64_t> wait) override;
    void playSound(std::string_view) override {}
    void endProgram(std::string_view notice) override { ended_ = true, notice_ = notice; }

    void render();
    void drawForm();
    void drawMenu();
    void drawBox();
    void input(wint_t key, bool code);
    void boxKey(wint_t key, bool code);
    void menuKey(wint_t key, bool code);
    void run(MenuCommand command);
    int nextKey(wint_t& key);
    void signalled();
    void sessionEnds();
    bool fits() const { return LINES >= kHeight && COLS >= kWidth; }

    Driver driver_;
    int signals_;
    std::optional<int> timeout_;  // milliseconds until the driver's wake-up
    std::optional<Box> box_;
    int focus_ = 0;      // the button of a Yes/No box
    std::wstring name_;  // typed into the name box
    std::size_t nameBytes_ = 0;
    int bar_ = -1;  // the open menu, -1 none
    int item_ = 0;
    int sub_ = -1;  // the entry of the open submenu, -1 none
    bool colour_ = false;
    bool held_ = false;
    bool played_ = false;
    bool dirty_ = true;
    bool ended_ = false;
    std::string status_;  // the line below the form
    std::string notice_;
};

}  // namespace quellon
