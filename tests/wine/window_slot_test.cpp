// A further copy of the Windows program takes the lowest number that no
// other copy holds, and holds it: a name it cannot open, because a copy
// with other rights made it or because something else has it, is taken.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "win32/window_slot.h"

namespace quellon::test {
namespace {

enum class Holder {
    Copy,    // another copy of the game, with the same rights
    Denied,  // a copy whose mutex grants this one nothing, as one running with other rights
    Event,   // an object of another kind under the name
};

// Keeps the name taken as `holder` does, until it goes.
class Taken {
public:
    Taken(const std::wstring& name, Holder holder) {
        SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor_, FALSE};
        // An empty list of rights: nobody, the process that made it included, may open it.
        InitializeAcl(&nobody_, sizeof nobody_, ACL_REVISION);
        InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&descriptor_, TRUE, &nobody_, FALSE);
        switch (holder) {
            case Holder::Copy: handle_ = CreateMutexW(nullptr, FALSE, name.c_str()); break;
            case Holder::Denied: handle_ = CreateMutexW(&attributes, FALSE, name.c_str()); break;
            case Holder::Event: handle_ = CreateEventW(nullptr, TRUE, FALSE, name.c_str()); break;
        }
    }
    ~Taken() {
        if (handle_ != nullptr) CloseHandle(handle_);
    }
    Taken(const Taken&) = delete;
    Taken& operator=(const Taken&) = delete;
    bool made() const { return handle_ != nullptr; }

private:
    ACL nobody_{};
    SECURITY_DESCRIPTOR descriptor_{};
    HANDLE handle_ = nullptr;
};

// Names of this test's own, apart from the game's and from another run's.
std::wstring family(int n) {
    return L"Local\\Quellon slot test " + std::to_wstring(GetCurrentProcessId()) + L" " + std::to_wstring(n) + L" ";
}

TEST(WindowSlot, TakesTheLowestNumberItCanHold) {
    const struct Case {
        const char* what;
        std::vector<Holder> before;  // the numbers from 0 on, as they are held
        int slot;
    } cases[] = {
        {"the first copy", {}, 0},
        {"after two copies", {Holder::Copy, Holder::Copy}, 2},
        {"after a copy with other rights", {Holder::Denied}, 1},
        {"after another kind of object", {Holder::Event}, 1},
        {"after a copy, one with other rights and another object", {Holder::Copy, Holder::Denied, Holder::Event}, 3},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring names = family(n++);
        std::vector<std::unique_ptr<Taken>> held;
        for (const Holder holder : c.before) {
            held.push_back(std::make_unique<Taken>(names + std::to_wstring(held.size()), holder));
            ASSERT_TRUE(held.back()->made()) << GetLastError();
        }
        EXPECT_EQ(win32::takeWindowSlot(names), c.slot);
        // The number is held now: the next copy goes on from it.
        EXPECT_EQ(win32::takeWindowSlot(names), c.slot + 1);
    }
}

// Whatever holds every name, a copy still gets a place: the last, shared.
TEST(WindowSlot, AllNamesTakenShareTheLast) {
    const std::wstring names = family(-1);
    std::vector<std::unique_ptr<Taken>> held;
    for (int slot = 0; slot < 64; ++slot) {
        held.push_back(
            std::make_unique<Taken>(names + std::to_wstring(slot), slot % 2 ? Holder::Denied : Holder::Copy));
        ASSERT_TRUE(held.back()->made()) << GetLastError();
    }
    EXPECT_EQ(win32::takeWindowSlot(names), 63);
}

}  // namespace
}  // namespace quellon::test
