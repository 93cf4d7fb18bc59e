/*
 * Turns the form's compile-time tables into text for the page's build: a map of placeholder values
 * for the HTML and CSS templates, and a script of constants. formValues and formScript both read
 * the same menu table, the first through menuBar and menuLines, the second through walk, so the
 * markup's ids and command numbers agree with the script's. Checks at compile time stop the build
 * when a measure is no whole pixel or a name table falls out of step with its enum. Text is
 * escaped for its target on the way out, by htmlText or scriptString. fill then puts the values
 * into a template and reports a name that has none.
 */
#include "web/page_form.h"

#include <array>
#include <cstdio>
#include <span>
#include <utility>
#include <vector>

#include "game/form.h"
#include "game/game.h"
#include "game/platform.h"
#include "game/state.h"

namespace quellon::page {
namespace {

// The page draws the form at one CSS pixel per pixel of its 96 dpi layout;
// a place or a size between two pixels stops the build here.
consteval int px(int twips) {
    // A throw reached in a consteval function is no constant expression, so the compiler rejects
    // the call. Without this check the division would silently drop the remainder.
    if (twips % form::kTwipsPerPixel != 0) throw "the form puts this between two pixels";
    return twips / form::kTwipsPerPixel;
}
// Hundredths of a point at 96 dpi.
consteval int typePx(int hundredths) {
    // 7200 hundredths of a point are an inch, which is 96 pixels here. So 900 gives 86400 / 7200 =
    // 12 pixels, while 1000 leaves a remainder of 2400 and stops the build.
    if (hundredths * 96 % 7200 != 0) throw "this type size is no whole number of pixels";
    return hundredths * 96 / 7200;
}

// One .frame rule places both frames, which share their column and size.
static_assert(form::kBestFrame.where.left == form::kHolderFrame.where.left &&
              form::kBestFrame.where.width == form::kHolderFrame.where.width &&
              form::kBestFrame.where.height == form::kHolderFrame.where.height);
// The page's cells are the engine's.
static_assert(form::kBoardColumns == kColumns);
// The preview is three rows deep, so its cells must fill the columns exactly three times.
static_assert(form::kPreviewColumns * 3 == kPreviewCells);

// The caption sits on the frame's line with this gap of face beside its
// text, where the line breaks; its text starts at the form's place.
constexpr int kLegendPadding = 2;
// LEGEND_LEFT is the caption's place less this padding, so a smaller place would make it negative.
static_assert(px(form::kFrameCaptionLeft) >= kLegendPadding);

// These names become the property names of the script's Menu object, so renaming one here changes
// what the page's script has to write.
constexpr std::pair<MenuCommand, std::string_view> kCommandNames[] = {
    {MenuCommand::New, "New"},       {MenuCommand::Level1, "Level1"}, {MenuCommand::Level2, "Level2"},
    {MenuCommand::Level3, "Level3"}, {MenuCommand::Level4, "Level4"}, {MenuCommand::Quit, "Quit"},
    {MenuCommand::About, "About"},   {MenuCommand::Key, "Key"},       {MenuCommand::Close, "Close"},
};
// A command added to the enum and its count but not to the table stops the build here.
static_assert(std::size(kCommandNames) == form::kMenuCommands);
// The order does not matter in this table: scriptObject writes each answer's own number beside its
// name.
constexpr std::pair<Answer, std::string_view> kAnswerNames[] = {
    {Answer::Ok, "Ok"}, {Answer::Yes, "Yes"}, {Answer::No, "No"}};
constexpr std::pair<Asked, std::string_view> kAskedNames[] = {
    {Asked::Nothing, "Nothing"},   {Asked::MessageBox, "MessageBox"},
    {Asked::InputBox, "InputBox"}, {Asked::Load, "Load"},
    {Asked::Save, "Save"},
};
// This takes Save for the last value of the enum. A new value after it has to be named here too,
// or the count checks nothing about it.
static_assert(std::size(kAskedNames) == static_cast<std::size_t>(Asked::Save) + 1);
constexpr std::pair<Colour, std::uint32_t> kCellColours[] = {
    {Colour::Face, form::kFaceDefault}, {Colour::Red, form::kRed}, {Colour::LightGrey, form::kLightGrey}};
// The script gets these colours as a bare array indexed by colour number, so a missing entry would
// shift those after it. LightGrey stands for the last value here.
static_assert(std::size(kCellColours) == static_cast<std::size_t>(Colour::LightGrey) + 1);

// Each table above lists every value once, from the first in order.
template <typename Enum, typename Value, std::size_t N>
consteval bool inOrder(const std::pair<Enum, Value> (&table)[N]) {
    // Each entry's value must equal its index. That rules out gaps and duplicates together, and
    // with the size checks above it means that the table is complete.
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<std::size_t>(table[i].first) != i) return false;
    }
    return true;
}
static_assert(inOrder(kCommandNames) && inOrder(kAskedNames) && inOrder(kCellColours));

// How many entries of the menus, submenus included, run the command.
consteval int entriesRunning(std::span<const form::MenuItem> items, MenuCommand c) {
    // A submenu adds the count of its own entries and is not counted itself, so a command is found
    // at any depth.
    int found = 0;
    for (const form::MenuItem& entry : items) {
        if (entry.kind == form::MenuItem::Kind::Submenu) found += entriesRunning(entry.items, c);
        if (entry.kind == form::MenuItem::Kind::Command && entry.command == c) ++found;
    }
    return found;
}
// The script finds each level's entry by its name.
static_assert(entriesRunning(form::kMenuBar, MenuCommand::Level1) == 1 &&
              entriesRunning(form::kMenuBar, MenuCommand::Level2) == 1 &&
              entriesRunning(form::kMenuBar, MenuCommand::Level3) == 1 &&
              entriesRunning(form::kMenuBar, MenuCommand::Level4) == 1);

// Writes a JavaScript object literal, such as "{ Nothing: 0, MessageBox: 1 }" for the start of
// kAskedNames. The names go in unquoted and unescaped, so they must be plain identifiers. Callers
// name Enum explicitly, because it cannot be deduced through the conversion from array to span.
template <typename Enum>
std::string scriptObject(std::span<const std::pair<Enum, std::string_view>> names) {
    std::string text = "{ ";
    for (const auto& [value, name] : names) {
        // The opening "{ " is two characters, so a longer text already holds a property and needs
        // a comma.
        if (text.size() > 2) text += ", ";
        text += std::string(name) + ": " + std::to_string(static_cast<int>(value));
    }
    return text + " }";
}

std::string cssPx(int pixels) { return std::to_string(pixels) + "px"; }

// Shared by the markup and the script's level list, so both treat the same four entries as levels.
bool isLevel(MenuCommand c) {
    return c == MenuCommand::Level1 || c == MenuCommand::Level2 || c == MenuCommand::Level3 || c == MenuCommand::Level4;
}

// The entries of one menu's list, a line each, indented as index.html is.
void menuLines(std::span<const form::MenuItem> items, int indent, std::vector<std::string>& lines) {
    using Kind = form::MenuItem::Kind;
    const std::string in(static_cast<std::size_t>(indent), ' ');
    for (const form::MenuItem& entry : items) {
        // Escaped once here, for every attribute and element below; escaping again would turn
        // "&amp;" into "&amp;amp;".
        const std::string name = htmlText(entry.name);
        const std::string caption = htmlText(entry.caption);
        switch (entry.kind) {
            case Kind::Separator:
                lines.push_back(in + "<div class=\"separator\" id=\"" + name + "\" role=\"separator\"></div>");
                break;
            case Kind::Command: {
                // The Speed menu's levels show which one the game runs at.
                std::string line = in + "<div class=\"item\" data-command=\"" +
                                   std::to_string(static_cast<int>(entry.command)) + "\" id=\"" + name + "\" role=\"";
                // The markup is built without a game state, so no level can be marked as the
                // current one and all start unchecked.
                line += isLevel(entry.command) ? "menuitemradio\" tabindex=\"-1\" aria-checked=\"false\""
                                               : "menuitem\" tabindex=\"-1\"";
                const std::string key = htmlText(form::shortcutName(entry.shortcut));
                // An entry without a shortcut gets neither this attribute nor the visible key
                // below.
                if (!key.empty()) line += " aria-keyshortcuts=\"" + key + "\"";
                line += "><span>" + caption + "</span>";
                // The visible key is hidden from screen readers, which already get it from
                // aria-keyshortcuts.
                if (!key.empty()) line += "<span class=\"shortcut\" aria-hidden=\"true\">" + key + "</span>";
                lines.push_back(line + "</div>");
                break;
            }
            case Kind::Submenu:
                // This div stays open until after the nested list, so the submenu's entries lie
                // inside its item. The aria-label keeps the item's spoken name to the caption
                // instead of taking in the text of those entries.
                lines.push_back(in + "<div class=\"item submenu\" id=\"" + name +
                                "\" role=\"menuitem\" tabindex=\"-1\" aria-haspopup=\"menu\" aria-expanded=\"false\" "
                                "aria-label=\"" +
                                caption + "\"><span>" + caption + "</span><span class=\"arrow\"></span>");
                lines.push_back(in + "  <div class=\"items\" role=\"menu\" aria-label=\"" + caption + "\">");
                // The nested list sits two spaces deeper than its item and the entries two more:
                // from an indent of 8, the list is at 10 and its entries at 12.
                menuLines(entry.items, indent + 4, lines);
                lines.push_back(in + "  </div>");
                lines.push_back(in + "</div>");
                break;
        }
    }
}

// The menu bar's menus, for inside its div (at four spaces, as index.html
// indents it).
std::string menuBar() {
    std::vector<std::string> lines;
    for (const form::MenuItem& menu : form::kMenuBar) {
        const std::string name = htmlText(menu.name);
        const std::string caption = htmlText(menu.caption);
        lines.push_back("    <div class=\"menu\" data-menu=\"" + name +
                        "\" role=\"none\"><span class=\"title\" role=\"menuitem\" tabindex=\"-1\" "
                        "aria-haspopup=\"menu\" aria-expanded=\"false\">" +
                        caption + "</span>");
        lines.push_back("      <div class=\"items\" role=\"menu\" aria-label=\"" + caption + "\">");
        // Eight spaces put the entries two deeper than the list that was opened at six.
        menuLines(menu.items, 8, lines);
        lines.push_back("      </div>");
        lines.push_back("    </div>");
    }
    std::string text;
    // The newline goes only between lines, so the text neither starts nor ends with one and the
    // template decides what surrounds it.
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

// Every command's shortcut, and the entries of the four levels, from the
// whole menu table.
void walk(std::span<const form::MenuItem> items, std::vector<std::pair<std::string_view, MenuCommand>>& shortcuts,
          std::array<std::string_view, 4>& levels) {
    for (const form::MenuItem& entry : items) {
        if (entry.kind == form::MenuItem::Kind::Submenu) walk(entry.items, shortcuts, levels);
        // Separators stop here, and so do submenus, whose entries the call above has already
        // visited.
        if (entry.kind != form::MenuItem::Kind::Command) continue;
        if (entry.shortcut != form::Shortcut::None)
            shortcuts.emplace_back(form::shortcutName(entry.shortcut), entry.command);
        if (isLevel(entry.command)) {
            // The distance from Level1 is the slot, so Level3 goes to slot 2. The build has
            // checked that the commands are numbered in order and that each level has exactly one
            // entry, so every slot is filled once.
            levels[static_cast<std::size_t>(static_cast<int>(entry.command) - static_cast<int>(MenuCommand::Level1))] =
                entry.name;
        }
    }
}

}  // namespace

// Works in a single pass over the input, so the "&" of an entity it has just written is not
// escaped again. A single quote passes unchanged, which is why attributes have to be
// double-quoted.
std::string htmlText(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string scriptString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte from 0x80 up is negative and would pass the test for
        // control characters below; as unsigned it does not.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || c == '<') {
            // A control character, or a "<" that could close a script element.
            char escaped[8];
            // JavaScript's \x takes exactly two digits, so a digit that follows in the text is not
            // drawn into the escape. A newline becomes \x0a and "<" becomes \x3c, four characters
            // and the terminator.
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;  // UTF-8 passes as it is: the script is UTF-8
        }
    }
    return out + "\"";
}

std::string cssColour(std::uint32_t rgb) {
    // Holds "#", six digits and the terminator exactly. The mask below keeps higher bits from
    // adding digits, and the zero padding turns 0xff into "#0000ff".
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb & 0xffffff));
    return text;
}

// The keys are the placeholders' names without their @ signs and must be distinct, since a map
// built from a list keeps only one entry per key. MENUS is markup whose texts are already escaped,
// so it does not go through htmlText as the captions do.
Values formValues() {
    using namespace form;
    return {
        // index.html
        {"TITLE", htmlText(kTitle)},
        {"MENUS", menuBar()},
        {"BEST_FRAME", htmlText(kBestFrame.name)},
        {"BEST_CAPTION", htmlText(kBestFrame.caption)},
        {"BEST_LABEL", htmlText(kBestFrame.label)},
        {"HOLDER_FRAME", htmlText(kHolderFrame.name)},
        {"HOLDER_CAPTION", htmlText(kHolderFrame.caption)},
        {"HOLDER_LABEL", htmlText(kHolderFrame.label)},
        {"SCORE_LABEL", htmlText(kScoreName)},
        // page.css
        {"FACE", cssColour(kFaceDefault)},
        {"LABEL_FONT_SIZE", cssPx(typePx(kLabelPoints))},
        {"CLIENT_WIDTH", cssPx(px(kClientWidth))},
        {"CLIENT_HEIGHT", cssPx(px(kClientHeight))},
        {"FRAME_LEFT", cssPx(px(kBestFrame.where.left))},
        {"FRAME_WIDTH", cssPx(px(kBestFrame.where.width))},
        {"FRAME_HEIGHT", cssPx(px(kBestFrame.where.height))},
        {"BEST_TOP", cssPx(px(kBestFrame.where.top))},
        {"HOLDER_TOP", cssPx(px(kHolderFrame.where.top))},
        {"LEGEND_LEFT", cssPx(px(kFrameCaptionLeft) - kLegendPadding)},
        {"LEGEND_PADDING", cssPx(kLegendPadding)},
        {"IN_FRAME_LEFT", cssPx(px(kInFrame.left))},
        {"IN_FRAME_TOP", cssPx(px(kInFrame.top))},
        {"IN_FRAME_WIDTH", cssPx(px(kInFrame.width))},
        {"IN_FRAME_HEIGHT", cssPx(px(kInFrame.height))},
        {"SCORE_LEFT", cssPx(px(kScore.left))},
        {"SCORE_TOP", cssPx(px(kScore.top))},
        {"SCORE_WIDTH", cssPx(px(kScore.width))},
        {"SCORE_HEIGHT", cssPx(px(kScore.height))},
        {"SCORE_FONT_SIZE", cssPx(typePx(kScorePoints))},
    };
}

// Gives a run of const declarations. Cell colours and level entries become arrays read by
// position, while shortcuts become a Map from key name to command number.
std::string formScript() {
    using namespace form;
    std::vector<std::pair<std::string_view, MenuCommand>> shortcuts;
    std::array<std::string_view, 4> levels{};
    walk(kMenuBar, shortcuts, levels);
    std::string keys;
    for (const auto& [key, c] : shortcuts) {
        keys +=
            (keys.empty() ? "" : ", ") + ("[" + scriptString(key)) + ", " + std::to_string(static_cast<int>(c)) + "]";
    }
    std::string levelItems;
    // The position in the script's array is the level's number less one, as walk filled the slots.
    for (const std::string_view name : levels) levelItems += (levelItems.empty() ? "" : ", ") + scriptString(name);
    std::string colours;
    for (const auto& entry : kCellColours) {  // in the engine's order (inOrder)
        colours += (colours.empty() ? "" : ", ") + scriptString(cssColour(entry.second));
    }
    // The value is put in as script source, so a string must have gone through scriptString first.
    const auto line = [](std::string_view name, const std::string& value) {
        return "const " + std::string(name) + " = " + value + ";\n";
    };
    return "// The form's places, colours, names and menus, and the engine's numbers:\n"
           "// written by the build from game/form.h (web/page_form.cpp).\n" +
           line("kTitle", scriptString(kTitle)) + line("kBoardCells", std::to_string(kColumns * kVisibleRows)) +
           line("kPreviewCells", std::to_string(kPreviewCells)) + line("kBoardColumns", std::to_string(kBoardColumns)) +
           line("kPreviewColumns", std::to_string(kPreviewColumns)) +
           "// Cells are a pixel wider than their pitch: neighbours share a border line.\n" +
           line("kPitch", std::to_string(px(kCellPitch))) + line("kCell", std::to_string(px(kCellSize))) +
           line("kPreviewLeft", std::to_string(px(kPreviewLeft))) +
           line("kClientWidth", std::to_string(px(kClientWidth))) +
           line("kClientHeight", std::to_string(px(kClientHeight))) +
           "// The style's --face; reading it back would cost a style pass at start.\n" +
           line("faceColour", scriptString(cssColour(kFaceDefault))) + "// By the engine's colour numbers.\n" +
           line("cellColours", "[" + colours + "]") + line("Menu", scriptObject<MenuCommand>(kCommandNames)) +
           line("Answer", scriptObject<Answer>(kAnswerNames)) + line("Asked", scriptObject<Asked>(kAskedNames)) +
           "// The command of each shortcut key, by its KeyboardEvent.key.\n" +
           line("Shortcuts", "new Map([" + keys + "])") +
           "// The labels that show the score, the best score and its holder.\n" +
           line("Labels", "{ score: " + scriptString(kScoreName) + ", best: " + scriptString(kBestFrame.label) +
                              ", holder: " + scriptString(kHolderFrame.label) + " }") +
           "// The Speed menu's entries, by level.\n" + line("kLevelItems", "[" + levelItems + "]");
}

// Copies the text in one pass from left to right. A value that has been put in is not scanned
// again, so an @ inside it stays as it is.
Filled fill(std::string_view text, const Values& values) {
    const auto isNameChar = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; };
    Filled out;
    // Everything before this position has already been copied or replaced in the output.
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('@', at);
        if (open == std::string_view::npos) break;
        std::size_t end = open + 1;
        // A name must start with a capital; digits and underscores may only follow. For "@media"
        // the end therefore stays right behind the @, which marks it as no placeholder.
        if (end < text.size() && text[end] >= 'A' && text[end] <= 'Z') {
            while (end < text.size() && isNameChar(text[end])) ++end;
        }
        // No name, the end of the text, or a name without a closing @. The bounds test comes
        // before text[end] is read.
        if (end == open + 1 || end >= text.size() || text[end] != '@') {
            // Only the @ is passed over, not the characters behind it, so the search still finds a
            // real placeholder after a false start: in "@A-@FACE@" the first @ is copied and FACE
            // is replaced.
            out.text.append(text, at, open + 1 - at);  // not a placeholder: the @ stays
            at = open + 1;
            continue;
        }
        // For "@FACE@" at the start of the text, open is 0 and end is 5, so the name is the four
        // characters from 1.
        const std::string_view name = text.substr(open + 1, end - open - 1);
        // The map's transparent comparison lets a string_view be looked up without building a
        // string.
        const auto value = values.find(name);
        if (value == values.end()) {
            // Only the first missing name is kept. The placeholder itself is copied unchanged and
            // the work goes on, so a caller has to look at error and not judge by the text.
            if (out.error.empty()) out.error = "no value for @" + std::string(name) + "@";
            out.text.append(text, at, end + 1 - at);
        } else {
            out.text.append(text, at, open - at);
            out.text += value->second;
        }
        // The closing @ is used up and cannot open another placeholder: after "@A@B@" has its A
        // replaced, "B@" is left as plain text.
        at = end + 1;
    }
    // Copies what follows the last @ handled. The position is at most the text's size, where this
    // appends nothing, so an empty text gives an empty result.
    out.text.append(text, at, std::string_view::npos);
    return out;
}

}  // namespace quellon::page
