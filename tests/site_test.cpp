// The build writes the page's share of the form (web/page_form.cpp): the
// menus, captions and names into index.html, the places, type sizes and face
// into page.css, and the script's constants (the cells, colours, names and
// the engine's numbers of commands, answers and questions). PageForm reads
// what it writes back against the form and the engine, and tries its
// filling and escaping where a fault would hide; Site checks that the
// hand-written files take the form only from it, through placeholders and
// constants, never a name, colour or place of their own.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "game/engine.h"
#include "game/form.h"
#include "web/page_form.h"

#ifndef QUELLON_SITE_DIR
#error "QUELLON_SITE_DIR names the page's source folder"
#endif
#ifndef QUELLON_PAGE_SCRIPTS
#error "QUELLON_PAGE_SCRIPTS lists the page's script files, comma-separated"
#endif

namespace {

using namespace quellon;

std::string readSite(const std::string& name) {
    std::ifstream in(std::string(QUELLON_SITE_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A template as the build fills it.
std::string filled(const std::string& name) {
    page::Values values = page::formValues();
    values["PROJECT_VERSION"] = "1.0";
    const page::Filled page = page::fill(readSite(name), values);
    EXPECT_EQ(page.error, "") << name;
    return page.text;
}

const std::string& html() {
    static const std::string text = filled("index.html");
    return text;
}
const std::string& style() {
    static const std::string text = filled("page.css");
    return text;
}
const std::string& generatedScript() {
    static const std::string text = page::formScript();
    return text;
}
// The hand-written scripts, joined.
const std::string& script() {
    static const std::string text = [] {
        std::string joined;
        std::istringstream names(QUELLON_PAGE_SCRIPTS);
        for (std::string name; std::getline(names, name, ',');) {
            const std::string part = readSite(name);
            if (part.empty()) return std::string();  // a file missing fails TheFilesAreThere
            joined += part + "\n";
        }
        return joined;
    }();
    return text;
}

// Integer division: a remainder of less than a pixel is dropped.
int px(int twips) { return twips / form::kTwipsPerPixel; }

TEST(Site, TheFilesAreThere) {
    for (const char* name : {"index.html", "page.css", "touch.css"}) {
        EXPECT_FALSE(readSite(name).empty()) << QUELLON_SITE_DIR "/" << name;
    }
    EXPECT_FALSE(script().empty()) << QUELLON_SITE_DIR ": " QUELLON_PAGE_SCRIPTS;
}

TEST(PageForm, FillsPlaceholdersAndLeavesEveryOtherAt) {
    const page::Values values = {{"A", "1"}, {"NAME_2", "two"}, {"EMPTY", ""}};
    const struct {
        const char* text;
        const char* filled;
        const char* error;
    } cases[] = {
        {"@A@", "1", ""},
        {"x@A@@NAME_2@y", "x1twoy", ""},
        {"@EMPTY@|", "|", ""},
        // CSS's at-rules and other stray @s are not placeholders.
        {"@media (x) { @font-face }", "@media (x) { @font-face }", ""},
        {"a@b@c", "a@b@c", ""},
        {"@A", "@A", ""},
        {"@", "@", ""},
        {"@@A@", "@1", ""},
        {"@A-B@", "@A-B@", ""},
        {"@1A@", "@1A@", ""},
        // A placeholder that nothing fills stops the build, by name.
        {"x @MISSING@ @A@", "x @MISSING@ 1", "no value for @MISSING@"},
        {"@a@", "@a@", ""},
    };
    for (const auto& c : cases) {
        const page::Filled out = page::fill(c.text, values);
        EXPECT_EQ(out.text, c.filled) << c.text;
        EXPECT_EQ(out.error, c.error) << c.text;
    }
}

TEST(PageForm, EscapesWhatItWritesIntoHtmlAndScript) {
    const struct {
        const char* text;
        const char* html;
        const char* script;
    } cases[] = {
        {"", "", R"("")"},
        {"最高分", "最高分", R"("最高分")"},
        {"a&b", "a&amp;b", R"("a&b")"},
        {"<b>\"x\"</b>", "&lt;b&gt;&quot;x&quot;&lt;/b&gt;", R"("\x3cb>\"x\"\x3c/b>")"},
        {"back\\slash", "back\\slash", R"("back\\slash")"},
        {"two\r\nlines", "two\r\nlines", R"("two\x0d\x0alines")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(page::htmlText(c.text), c.html) << c.text;
        EXPECT_EQ(page::scriptString(c.text), c.script) << c.text;
    }
    const struct {
        std::uint32_t rgb;
        const char* css;
    } colours[] = {
        {0xff0000, "#ff0000"}, {0x00ff00, "#00ff00"}, {0x000001, "#000001"}, {0, "#000000"}, {0xefefef, "#efefef"}};
    for (const auto& c : colours) EXPECT_EQ(page::cssColour(c.rgb), c.css) << c.rgb;
}

// Each value is used, so that no template writes one by hand instead; and
// none names a placeholder the build has no value for (filled() fails).
TEST(Site, TheTemplatesTakeEveryValueOfTheForm) {
    const std::string templates = readSite("index.html") + readSite("page.css");
    for (const auto& [name, value] : page::formValues()) {
        EXPECT_NE(templates.find("@" + name + "@"), std::string::npos) << "@" << name << "@ is used nowhere";
    }
    EXPECT_FALSE(html().empty());
    EXPECT_FALSE(style().empty());
}

// One line per menu entry, in order, indented by its depth: the form's
// table, and the page's menu bar read from its HTML.
void describe(std::span<const form::MenuItem> items, int depth, std::vector<std::string>& lines) {
    for (const form::MenuItem& entry : items) {
        std::string line(static_cast<std::size_t>(depth), ' ');
        switch (entry.kind) {
            case form::MenuItem::Kind::Separator: line += "separator " + std::string(entry.name); break;
            case form::MenuItem::Kind::Submenu:
                line +=
                    (depth == 0 ? "menu " : "submenu ") + std::string(entry.name) + " " + std::string(entry.caption);
                break;
            case form::MenuItem::Kind::Command:
                line += "command " + std::to_string(static_cast<int>(entry.command)) + " " + std::string(entry.name) +
                        " " + std::string(entry.caption);
                if (entry.shortcut != form::Shortcut::None) {
                    line += " " + std::string(form::shortcutName(entry.shortcut));
                }
                break;
        }
        lines.push_back(line);
        if (entry.kind == form::MenuItem::Kind::Submenu) describe(entry.items, depth + 1, lines);
    }
}

std::string attribute(const std::string& attributes, const std::string& name) {
    std::smatch m;
    // A missing attribute reads as an empty text, so it shows up as a gap in the compared line.
    if (!std::regex_search(attributes, m, std::regex("\\b" + name + R"(="([^"]*)\")"))) return {};
    return m[1];
}

std::vector<std::string> pageMenus() {
    const std::size_t begin = html().find("id=\"menubar\"");
    const std::size_t end = html().find("id=\"client\"");
    if (begin == std::string::npos || end == std::string::npos) return {};
    const std::string bar = html().substr(begin, end - begin);
    // Every tag of the menu bar's divs, each entry with the spans that follow it.
    const std::regex tag(R"(<div ([^>]*)>((?:<span[^>]*>[^<]*</span>)*)|</div>)");
    const std::regex span(R"re(<span([^>]*)>([^<]*)</span>)re");
    std::vector<std::string> lines;
    int depth = 0;
    std::string opened;  // the caption of the last menu or submenu, which names its list
    for (auto it = std::sregex_iterator(bar.begin(), bar.end(), tag); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (m.str(0) == "</div>") {
            --depth;
            continue;
        }
        const std::string attributes = m[1];
        const std::string spans = m[2];
        std::map<std::string, std::string> texts;  // by class, "" for none
        for (auto s = std::sregex_iterator(spans.begin(), spans.end(), span); s != std::sregex_iterator(); ++s) {
            texts[attribute((*s)[1], "class")] = (*s)[2];
        }
        const std::string cls = attribute(attributes, "class");
        // Every entry opens one div, and a menu's or submenu's entries sit
        // in a div of their own inside it.
        std::string line(static_cast<std::size_t>(depth), ' ');
        // A name given for a screen reader is the caption, or it shows here.
        const std::string named = attribute(attributes, "aria-label");
        if (cls == "menu") {
            opened = texts["title"];
            line += "menu " + attribute(attributes, "data-menu") + " " + texts["title"];
        } else if (cls == "item submenu") {
            opened = texts[""];
            line += "submenu " + attribute(attributes, "id") + " " + texts[""];
            if (named != opened) line += " named " + named;
        } else if (cls == "items" && named != opened) {
            line += "list named " + named + " under " + opened;
        } else if (cls == "item") {
            line += "command " + attribute(attributes, "data-command") + " " + attribute(attributes, "id") + " " +
                    texts[""];
            if (texts.count("shortcut")) line += " " + texts["shortcut"];
            // A screen reader is told the shortcut that the entry shows.
            if (attribute(attributes, "aria-keyshortcuts") != texts["shortcut"]) {
                line += " told " + attribute(attributes, "aria-keyshortcuts");
            }
        } else if (cls == "separator") {
            line += "separator " + attribute(attributes, "id");
        } else {
            line.clear();
        }
        if (!line.empty()) lines.push_back(line);
        ++depth;
    }
    return lines;
}

TEST(PageForm, WritesTheFormsMenusWithTheEnginesNumbers) {
    std::vector<std::string> expected;
    describe(form::kMenuBar, 0, expected);
    // The HTML nests two divs a level (the entry, then its list): an entry
    // between two levels has a div left open or closed too soon.
    std::vector<std::string> found;
    for (const std::string& line : pageMenus()) {
        const std::size_t indent = line.find_first_not_of(' ');
        found.push_back(std::string(indent / 2, ' ') + (indent % 2 ? "between levels: " : "") + line.substr(indent));
    }
    EXPECT_EQ(found, expected);
}

// The Speed menu's levels are the radio entries, and nothing else is.
TEST(PageForm, MakesOnlyTheLevelsRadioEntries) {
    const std::regex entry(R"re(<div class="item" data-command="(\d+)"[^>]* role="(\w+)"[^>]*>)re");
    int radios = 0;
    for (auto it = std::sregex_iterator(html().begin(), html().end(), entry); it != std::sregex_iterator(); ++it) {
        const int command = std::stoi((*it)[1]);
        const bool level =
            command >= static_cast<int>(MenuCommand::Level1) && command <= static_cast<int>(MenuCommand::Level4);
        EXPECT_EQ((*it)[2], level ? "menuitemradio" : "menuitem") << (*it)[0];
        if ((*it)[2] == "menuitemradio") {
            ++radios;
            EXPECT_NE(it->str(0).find("aria-checked=\"false\""), std::string::npos) << (*it)[0];
        }
    }
    EXPECT_EQ(radios, 4);
}

// `const NAME = VALUE;` in the generated script, or "".
std::string constant(const std::string& name) {
    std::smatch m;
    if (!std::regex_search(generatedScript(), m, std::regex("\\bconst " + name + R"( = ([^;\n]*);)"))) return {};
    return m[1];
}

// `{ A: 1, B: 2 }` or `[["A", 1], ["B", 2]]` as its pairs.
std::map<std::string, int> pairs(const std::string& object) {
    std::map<std::string, int> found;
    const std::regex pair(R"re("?(\w+)"?(?::|,)\s*(-?\d+))re");
    for (auto it = std::sregex_iterator(object.begin(), object.end(), pair); it != std::sregex_iterator(); ++it) {
        found[(*it)[1]] = std::stoi((*it)[2]);
    }
    return found;
}

TEST(PageForm, NumbersCommandsAnswersAndQuestionsAsTheEngineDoes) {
    const auto number = [](auto value) { return static_cast<int>(value); };
    const std::map<std::string, int> commands = {
        {"New", number(MenuCommand::New)},       {"Level1", number(MenuCommand::Level1)},
        {"Level2", number(MenuCommand::Level2)}, {"Level3", number(MenuCommand::Level3)},
        {"Level4", number(MenuCommand::Level4)}, {"Quit", number(MenuCommand::Quit)},
        {"About", number(MenuCommand::About)},   {"Key", number(MenuCommand::Key)},
        {"Close", number(MenuCommand::Close)},
    };
    EXPECT_EQ(pairs(constant("Menu")), commands);
    EXPECT_EQ(pairs(constant("Answer")),
              (std::map<std::string, int>{
                  {"Ok", number(Answer::Ok)}, {"Yes", number(Answer::Yes)}, {"No", number(Answer::No)}}));
    EXPECT_EQ(pairs(constant("Asked")), (std::map<std::string, int>{{"Nothing", number(Asked::Nothing)},
                                                                    {"MessageBox", number(Asked::MessageBox)},
                                                                    {"InputBox", number(Asked::InputBox)},
                                                                    {"Load", number(Asked::Load)},
                                                                    {"Save", number(Asked::Save)}}));
    // The shortcuts by key, as the menus show them.
    std::map<std::string, int> shortcuts;
    const auto collect = [&](const auto& self, std::span<const form::MenuItem> items) -> void {
        for (const form::MenuItem& entry : items) {
            if (entry.kind == form::MenuItem::Kind::Submenu) self(self, entry.items);
            if (entry.kind == form::MenuItem::Kind::Command && entry.shortcut != form::Shortcut::None) {
                shortcuts[std::string(form::shortcutName(entry.shortcut))] = number(entry.command);
            }
        }
    };
    collect(collect, form::kMenuBar);
    ASSERT_FALSE(shortcuts.empty());
    EXPECT_EQ(pairs(constant("Shortcuts")), shortcuts);
}

TEST(PageForm, GivesTheScriptTheFormsCellsColoursAndNames) {
    const auto quoted = [](std::string_view text) { return "\"" + std::string(text) + "\""; };
    // By the engine's Colour numbers.
    std::vector<std::string> colours(3);
    colours[static_cast<std::size_t>(Colour::Face)] = quoted(page::cssColour(form::kFaceDefault));
    colours[static_cast<std::size_t>(Colour::Red)] = quoted(page::cssColour(form::kRed));
    colours[static_cast<std::size_t>(Colour::LightGrey)] = quoted(page::cssColour(form::kLightGrey));
    // The Speed menu's entries, by the level they run.
    std::vector<std::string> levels(4);
    const auto collect = [&](const auto& self, std::span<const form::MenuItem> items) -> void {
        for (const form::MenuItem& entry : items) {
            if (entry.kind == form::MenuItem::Kind::Submenu) self(self, entry.items);
            const int level = static_cast<int>(entry.command) - static_cast<int>(MenuCommand::Level1);
            if (entry.kind == form::MenuItem::Kind::Command && level >= 0 && level < 4) {
                levels[static_cast<std::size_t>(level)] = quoted(entry.name);
            }
        }
    };
    collect(collect, form::kMenuBar);
    const struct {
        const char* name;
        std::string value;
    } constants[] = {
        {"kTitle", quoted(form::kTitle)},
        {"kBoardCells", std::to_string(kColumns * kVisibleRows)},
        {"kPreviewCells", std::to_string(kPreviewCells)},
        {"kBoardColumns", std::to_string(form::kBoardColumns)},
        {"kPreviewColumns", std::to_string(form::kPreviewColumns)},
        {"kPitch", std::to_string(px(form::kCellPitch))},
        {"kCell", std::to_string(px(form::kCellSize))},
        {"kPreviewLeft", std::to_string(px(form::kPreviewLeft))},
        {"kClientWidth", std::to_string(px(form::kClientWidth))},
        {"kClientHeight", std::to_string(px(form::kClientHeight))},
        {"faceColour", colours[static_cast<std::size_t>(Colour::Face)]},
        {"cellColours", "[" + colours[0] + ", " + colours[1] + ", " + colours[2] + "]"},
        {"Labels", "{ score: " + quoted(form::kScoreName) + ", best: " + quoted(form::kBestFrame.label) +
                       ", holder: " + quoted(form::kHolderFrame.label) + " }"},
        {"kLevelItems", "[" + levels[0] + ", " + levels[1] + ", " + levels[2] + ", " + levels[3] + "]"},
    };
    for (const auto& c : constants) EXPECT_EQ(constant(c.name), c.value) << c.name;
}

// The declarations of one rule of the page's style, by its exact selector.
std::string rule(const std::string& css, const std::string& selector) {
    std::smatch m;
    const std::regex pattern("(?:^|\\n)" + std::regex_replace(selector, std::regex(R"([.#:\[\]@])"), "\\$&") +
                             R"( \{([^}]*)\})");
    if (!std::regex_search(css, m, pattern)) return {};
    return m[1];
}

// A declaration's value, up to its end or the next one, or "".
std::string valueOf(const std::string& declarations, const std::string& property) {
    std::smatch m;
    if (!std::regex_search(declarations, m, std::regex("(?:^|[;{\\s])" + property + R"(:\s*([^;\s]+))"))) return {};
    return m[1];
}

// Every place and size of the style is a placeholder in page.css, and the
// build fills it with the form's pixels.
TEST(Site, TheStylePlacesTheFormsControls) {
    const std::string source = readSite("page.css");
    const std::string best = "#@BEST_FRAME@";
    const std::string holder = "#@HOLDER_FRAME@";
    const struct {
        std::string selector;  // in page.css, as written there
        std::string property;
        int pixels;
    } placed[] = {
        {".client", "width", px(form::kClientWidth)},
        {".client", "height", px(form::kClientHeight)},
        {"#board", "width", px(form::kClientWidth)},
        {"#board", "height", px(form::kClientHeight)},
        // Both frames share their column and size.
        {".frame", "left", px(form::kBestFrame.where.left)},
        {".frame", "left", px(form::kHolderFrame.where.left)},
        {".frame", "width", px(form::kBestFrame.where.width)},
        {".frame", "width", px(form::kHolderFrame.where.width)},
        {".frame", "height", px(form::kBestFrame.where.height)},
        {".frame", "height", px(form::kHolderFrame.where.height)},
        {best, "top", px(form::kBestFrame.where.top)},
        {holder, "top", px(form::kHolderFrame.where.top)},
        {".frame .label", "left", px(form::kInFrame.left)},
        {".frame .label", "top", px(form::kInFrame.top)},
        {".frame .label", "width", px(form::kInFrame.width)},
        {".frame .label", "height", px(form::kInFrame.height)},
        {".score", "left", px(form::kScore.left)},
        {".score", "top", px(form::kScore.top)},
        {".score", "width", px(form::kScore.width)},
        {".score", "height", px(form::kScore.height)},
        // Points at 96 dpi.
        {"body", "font", form::kLabelPoints * 96 / 7200},
        {".score", "font-size", form::kScorePoints * 96 / 7200},
    };
    const std::regex placeholder("@[A-Z_]+@");
    for (const auto& p : placed) {
        const std::string written = valueOf(rule(source, p.selector), p.property);
        EXPECT_TRUE(std::regex_match(written, placeholder)) << p.selector << " " << p.property << ": " << written;
        const std::string selector = p.selector == best     ? "#" + std::string(form::kBestFrame.name)
                                     : p.selector == holder ? "#" + std::string(form::kHolderFrame.name)
                                                            : p.selector;
        EXPECT_EQ(valueOf(rule(style(), selector), p.property), std::to_string(p.pixels) + "px")
            << selector << " " << p.property;
    }
    // The caption's text starts at the form's place: the legend's left plus
    // its padding.
    const std::string legend = rule(style(), ".legend");
    std::smatch padding;
    ASSERT_TRUE(std::regex_search(legend, padding, std::regex(R"(padding: 0 (\d+)px)"))) << legend;
    EXPECT_EQ(std::stoi(valueOf(legend, "left")) + std::stoi(padding[1]), px(form::kFrameCaptionLeft));
    EXPECT_NE(rule(style(), ":root").find("--face: " + page::cssColour(form::kFaceDefault) + ";"), std::string::npos);
}

TEST(PageForm, WritesTheFormsCaptionsAndNames) {
    const std::string title(form::kTitle);
    const std::vector<std::string> wanted = {
        "<title>" + title + "</title>",
        "<span class=\"caption\">" + title + "</span>",
        "<div class=\"label score\" id=\"" + std::string(form::kScoreName) + "\"",
    };
    for (const std::string& text : wanted) EXPECT_NE(html().find(text), std::string::npos) << text;
    // A frame may carry more attributes (its accessible name) after its id.
    for (const form::Frame& f : {form::kBestFrame, form::kHolderFrame}) {
        const std::string frame = "<div class=\"frame\" id=\"" + std::string(f.name) +
                                  "\"[^>]*><span class=\"legend\"[^>]*>" + std::string(f.caption) +
                                  "</span><div class=\"label\" id=\"" + std::string(f.label) + "\">";
        EXPECT_TRUE(std::regex_search(html(), std::regex(frame))) << frame;
    }
}

// The form's names, captions and colours come only from the build: no
// hand-written file writes one of them, nor declares a constant that the
// build writes (the script would not run).
TEST(Site, NoHandWrittenFileWritesTheFormAgain) {
    std::vector<std::string> names = {std::string(form::kScoreName), std::string(form::kBestFrame.name),
                                      std::string(form::kBestFrame.label), std::string(form::kHolderFrame.name),
                                      std::string(form::kHolderFrame.label)};
    std::vector<std::string> captions = {std::string(form::kBestFrame.caption),
                                         std::string(form::kHolderFrame.caption)};
    const auto collect = [&](const auto& self, std::span<const form::MenuItem> items) -> void {
        for (const form::MenuItem& entry : items) {
            names.emplace_back(entry.name);
            if (!entry.caption.empty()) captions.emplace_back(entry.caption);
            if (entry.kind == form::MenuItem::Kind::Submenu) self(self, entry.items);
        }
    };
    collect(collect, form::kMenuBar);
    const std::string markup = readSite("index.html");
    const std::string styles = readSite("page.css") + readSite("touch.css");
    const std::string everything = markup + styles + script();
    for (const std::string& name : names) {
        EXPECT_FALSE(std::regex_search(everything, std::regex("\\b" + name + "\\b"))) << name;
    }
    // In the markup, as an element's text or an attribute's value.
    for (const std::string& caption : captions) {
        EXPECT_EQ(markup.find(">" + caption + "<"), std::string::npos) << caption;
        EXPECT_EQ(markup.find("=\"" + caption + "\""), std::string::npos) << caption;
    }
    EXPECT_EQ(markup.find("data-command"), std::string::npos);
    for (const std::uint32_t colour : {form::kFaceDefault, form::kRed, form::kLightGrey}) {
        const std::string hex = page::cssColour(colour);
        EXPECT_FALSE(std::regex_search(everything, std::regex(hex, std::regex::icase))) << hex;
    }
    const std::regex declared(R"(\bconst (\w+) = )");
    for (auto it = std::sregex_iterator(generatedScript().begin(), generatedScript().end(), declared);
         it != std::sregex_iterator(); ++it) {
        EXPECT_FALSE(std::regex_search(script(), std::regex("\\b(?:const|let|var|function) " + (*it)[1].str() + "\\b")))
            << (*it)[1];
    }
}

}  // namespace
