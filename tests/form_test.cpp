// The window's description: its menu table and the numbers that come back
// from the shells as menu commands; and the lines that the windows trace for
// their events, which the end-to-end tests and the benchmarks read.
#include "game/form.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string_view>

#include "game/trace_lines.h"

namespace {

using quellon::MenuCommand;
namespace form = quellon::form;

void collect(std::span<const form::MenuItem> items, std::map<MenuCommand, int>& commands,
             std::set<std::string_view>& names) {
    for (const form::MenuItem& entry : items) {
        EXPECT_TRUE(names.insert(entry.name).second) << "two entries are named " << entry.name;
        switch (entry.kind) {
            case form::MenuItem::Kind::Submenu:
                EXPECT_FALSE(entry.items.empty()) << entry.name;
                collect(entry.items, commands, names);
                break;
            case form::MenuItem::Kind::Command:
                EXPECT_FALSE(entry.caption.empty()) << entry.name;
                ++commands[entry.command];
                break;
            case form::MenuItem::Kind::Separator: EXPECT_TRUE(entry.caption.empty()) << entry.name; break;
        }
    }
}

// Every command but the close box has one entry, and the shells number the
// entries by their commands: two entries of one command, or a name twice,
// would make two controls of one.
TEST(Form, EveryMenuCommandHasOneEntry) {
    for (const form::MenuItem& top : form::kMenuBar) EXPECT_EQ(top.kind, form::MenuItem::Kind::Submenu) << top.name;
    std::map<MenuCommand, int> commands;
    std::set<std::string_view> names;
    collect(form::kMenuBar, commands, names);
    for (int n = 0; n < form::kMenuCommands; ++n) {
        const auto c = static_cast<MenuCommand>(n);
        EXPECT_EQ(commands[c], c == MenuCommand::Close ? 0 : 1) << "command " << n;
    }
}

TEST(Form, OnlyTheCommandsNumbersAreCommands) {
    const struct {
        int number;
        std::optional<MenuCommand> command;
    } cases[] = {
        {-1, std::nullopt},      {0, MenuCommand::New}, {4, MenuCommand::Level4},  {7, MenuCommand::Key},
        {8, MenuCommand::Close}, {9, std::nullopt},     {1'000'000, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(form::menuCommand(c.number), c.command) << c.number;
}

// The readers match whole words at the end of a line ("menu level3$",
// "tick [0-9]+ locked$"): a command traced under another's name, or a code
// point above U+FFFF cut to four digits, would be read as another event.
TEST(TraceLines, SayTheEventAsTheReadersMatchIt) {
    const char* const menus[] = {"menu new",  "menu level1", "menu level2", "menu level3", "menu level4",
                                 "menu quit", "menu about",  "menu key",    "menu close"};
    for (int n = 0; n < form::kMenuCommands; ++n) EXPECT_EQ(quellon::menuTrace(MenuCommand(n)), menus[n]) << n;
    using quellon::TickOutcome;
    const struct {
        int timer;
        TickOutcome outcome;
        const char* line;
    } ticks[] = {{1, TickOutcome::Idle, "tick 1 idle"},
                 {7, TickOutcome::Moved, "tick 7 moved"},
                 {19, TickOutcome::Locked, "tick 19 locked"}};
    for (const auto& t : ticks) EXPECT_EQ(quellon::tickTrace(t.timer, t.outcome), t.line);
    const struct {
        char32_t character;
        const char* line;
    } keys[] = {{U'4', "key U+0034"}, {U'\u5C0F', "key U+5C0F"}, {U'\U0001F600', "key U+1F600"}, {0, "key U+0000"}};
    for (const auto& k : keys) EXPECT_EQ(quellon::keyTrace(k.character), k.line);
}

}  // namespace
