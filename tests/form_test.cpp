// The window's description: its menu table and the numbers that come back
// from the shells as menu commands.
#include "game/form.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string_view>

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

}  // namespace
