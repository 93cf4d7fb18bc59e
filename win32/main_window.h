// Form1: the one window of the game, painted with GDI. Every event (a menu
// choice, a typed character, the wake-up of its timer) goes to the driver,
// which asks back for a repaint, a box, the timer's next wake-up or the end.
#pragma once

#include "win32/system.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "driver/driver.h"

namespace quellon::win32 {

class MainWindow final : private Shell {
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
    void typed(wchar_t unit);
    // What the driver asks of the window.
    void draw(const GameState& state) override;
    void showBox(const Box& box) override;
    void arm(std::optional<std::int64_t> wait) override;
    void playSound(std::string_view fileName) override;
    void endProgram(std::string_view notice) override;
    void answerBox();
    // The session ends (logout, shutdown, the console closed): a record whose
    // name box is open is kept with the text typed so far, then the program ends.
    void sessionEnds();
    DWORD untilDue() const;
    void paint(HDC dc) const;
    void traceLook() const;
    int px(int twips) const;

    HINSTANCE instance_;
    std::wstring folder_;
    HWND hwnd_ = nullptr;
    HACCEL accelerators_ = nullptr;
    HANDLE waitable_ = nullptr;
    // Without a waitable timer: when the driver's wake-up is due.
    std::optional<std::chrono::steady_clock::time_point> due_;
    UINT dpi_ = 96;
    std::wstring songFace_;
    std::wstring nameFace_;
    HFONT labelFont_ = nullptr;  // Label4 and the frames' captions
    HFONT nameFont_ = nullptr;   // Label5
    HFONT scoreFont_ = nullptr;  // Label2
    HANDLE embeddedFont_ = nullptr;
    wchar_t pendingHigh_ = 0;  // the first half of a surrogate pair
    bool painted_ = false;
    std::optional<Box> box_;  // handed out, to show once the window's own message comes
    Driver driver_;           // last: its first read happens once the window's members exist
};

}  // namespace quellon::win32
