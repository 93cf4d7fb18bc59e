#include "win32/window_slot.h"

#include "win32/system.h"

namespace quellon::win32 {

int takeWindowSlot() { return takeWindowSlot(L"Local\\Quellon window "); }

// Each number is a named mutex of the session, held open by the copy that has
// it: Windows closes the handle with the process, and creating a name that
// exists is atomic, so two copies that start together never share one.
int takeWindowSlot(const std::wstring& family) {
    constexpr int kMaxSlots = 64;  // more copies than this share the last number's place
    for (int slot = 0; slot < kMaxSlots - 1; ++slot) {
        const std::wstring name = family + std::to_wstring(slot);
        const HANDLE held = CreateMutexW(nullptr, FALSE, name.c_str());
        // A name this copy cannot hold is another's: a copy with other
        // rights (access denied), or another kind of object.
        if (held == nullptr) continue;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return slot;  // kept open until the process ends
        CloseHandle(held);
    }
    return kMaxSlots - 1;
}

}  // namespace quellon::win32
