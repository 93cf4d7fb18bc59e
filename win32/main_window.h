// Form1: the one window of the game, painted with GDI. Every event (a menu
// choice, a typed character, a tick of a drop timer) goes to the engine;
// afterwards the window mirrors the engine's timers and repaints.
#pragma once

#include "win32/system.h"

#include <cstdint>
#include <optional>
#include <string>

#include "game/answering.h"
#include "game/clock.h"
#include "win32/win32_platform.h"

namespace quellon::win32 {

class MainWindow {
public:
    // game.dat is read from and written to `folder`, the sounds played from it.
    MainWindow(HINSTANCE instance, const std::wstring& folder);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    bool created() const { return hwnd_ != nullptr; }
    // Shows the window and runs its messages and timers until the program
    // ends; returns the exit code.
    int run(int show);

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    void buildMenus();
    void placeOnScreen();
    void chooseFaces();
    void makeFonts();
    void command(MenuCommand command);
    void typed(wchar_t unit);
    void fireTimers();
    void boxShown(bool open);
    void sync();
    void armTimer();
    void paint(HDC dc) const;
    void traceLook() const;
    int px(int twips) const;

    HINSTANCE instance_;
    Win32Platform platform_;
    std::optional<AnsweredEngine> engine_;
    HWND hwnd_ = nullptr;
    HACCEL accelerators_ = nullptr;
    HANDLE waitable_ = nullptr;
    DropClock clock_;
    UINT dpi_ = 96;
    std::wstring songFace_;
    std::wstring nameFace_;
    HFONT labelFont_ = nullptr;  // Label4 and the frames' captions
    HFONT nameFont_ = nullptr;   // Label5
    HFONT scoreFont_ = nullptr;  // Label2
    HANDLE embeddedFont_ = nullptr;
    wchar_t pendingHigh_ = 0;  // the first half of a surrogate pair
    bool boxOpen_ = false;
    bool painted_ = false;
};

}  // namespace quellon::win32
