// The page draws the form by hand in its HTML, its style and its script, and
// numbers the menu commands and the box answers as the engine does. Nothing
// generates them: these tests fail when they drift from the form.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "game/engine.h"
#include "game/form.h"

#ifndef QUELLON_SITE_DIR
#error "QUELLON_SITE_DIR names the page's source folder"
#endif
#ifndef QUELLON_PAGE_SCRIPTS
#error "QUELLON_PAGE_SCRIPTS lists the page's script files, comma-separated"
#endif

namespace {

using namespace quellon;

std::string readSite(const char* name) {
    std::ifstream in(std::string(QUELLON_SITE_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::string& html() {
    static const std::string text = readSite("index.html");
    return text;
}
const std::string& style() {
    static const std::string text = readSite("page.css");
    return text;
}
// The page's script: its files joined, as the build joins them.
const std::string& script() {
    static const std::string text = [] {
        std::string joined;
        std::istringstream names(QUELLON_PAGE_SCRIPTS);
        for (std::string name; std::getline(names, name, ',');) {
            const std::string part = readSite(name.c_str());
            if (part.empty()) return std::string();  // a file missing fails TheFilesAreThere
            joined += part + "\n";
        }
        return joined;
    }();
    return text;
}

int px(int twips) { return twips / form::kTwipsPerPixel; }

std::string hex(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb));
    return text;
}

// The declarations of one rule of the page's style, by its exact selector.
std::string rule(const std::string& selector) {
    std::smatch m;
    const std::regex pattern("(?:^|\\n)" + std::regex_replace(selector, std::regex(R"([.#:\[\]])"), "\\$&") +
                             R"( \{([^}]*)\})");
    if (!std::regex_search(style(), m, pattern)) return {};
    return m[1];
}

// A declaration's value in pixels, or -1.
int pixelsOf(const std::string& declarations, const std::string& property) {
    std::smatch m;
    if (!std::regex_search(declarations, m, std::regex("(?:^|[;{\\s])" + property + R"(:\s*(\d+)px)"))) return -1;
    return std::stoi(m[1]);
}

// `const NAME = VALUE;` in the page's script, or "".
std::string constant(const std::string& name) {
    std::smatch m;
    if (!std::regex_search(script(), m, std::regex("\\bconst " + name + R"( = ([^;\n]*);)"))) return {};
    return m[1];
}

// `{ A: 1, B: 2 }` as its pairs.
std::map<std::string, int> pairs(const std::string& object) {
    std::map<std::string, int> found;
    const std::regex pair(R"((\w+):\s*(-?\d+))");
    for (auto it = std::sregex_iterator(object.begin(), object.end(), pair); it != std::sregex_iterator(); ++it) {
        found[(*it)[1]] = std::stoi((*it)[2]);
    }
    return found;
}

TEST(Site, TheFilesAreThere) {
    ASSERT_FALSE(html().empty()) << QUELLON_SITE_DIR "/index.html";
    ASSERT_FALSE(style().empty()) << QUELLON_SITE_DIR "/page.css";
    ASSERT_FALSE(script().empty()) << QUELLON_SITE_DIR ": " QUELLON_PAGE_SCRIPTS;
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
                if (entry.shortcut != form::Shortcut::None)
                    line += " " + std::string(form::shortcutName(entry.shortcut));
                break;
        }
        lines.push_back(line);
        if (entry.kind == form::MenuItem::Kind::Submenu) describe(entry.items, depth + 1, lines);
    }
}

std::string attribute(const std::string& attributes, const std::string& name) {
    std::smatch m;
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

TEST(Site, TheMenusAreTheFormsWithTheEnginesNumbers) {
    std::vector<std::string> expected;
    describe(form::kMenuBar, 0, expected);
    // The HTML nests two divs a level (the entry, then its list).
    std::vector<std::string> found;
    for (const std::string& line : pageMenus()) {
        const std::size_t indent = line.find_first_not_of(' ');
        found.push_back(std::string(indent / 2, ' ') + line.substr(indent));
    }
    EXPECT_EQ(found, expected);
}

TEST(Site, TheScriptNumbersCommandsAnswersAndQuestionsAsTheEngineDoes) {
    const std::map<std::string, int> commands = {
        {"New", static_cast<int>(MenuCommand::New)},       {"Level1", static_cast<int>(MenuCommand::Level1)},
        {"Level2", static_cast<int>(MenuCommand::Level2)}, {"Level3", static_cast<int>(MenuCommand::Level3)},
        {"Level4", static_cast<int>(MenuCommand::Level4)}, {"Quit", static_cast<int>(MenuCommand::Quit)},
        {"About", static_cast<int>(MenuCommand::About)},   {"Key", static_cast<int>(MenuCommand::Key)},
        {"Close", static_cast<int>(MenuCommand::Close)},
    };
    const std::map<std::string, int> answers = {{"Ok", static_cast<int>(Answer::Ok)},
                                                {"Yes", static_cast<int>(Answer::Yes)},
                                                {"No", static_cast<int>(Answer::No)}};
    const std::map<std::string, int> asked = {{"Nothing", static_cast<int>(Asked::Nothing)},
                                              {"MessageBox", static_cast<int>(Asked::MessageBox)},
                                              {"InputBox", static_cast<int>(Asked::InputBox)},
                                              {"Load", static_cast<int>(Asked::Load)},
                                              {"Save", static_cast<int>(Asked::Save)}};
    const auto check = [](const std::string& name, const std::map<std::string, int>& engine) {
        const std::map<std::string, int> page = pairs(constant(name));
        EXPECT_FALSE(page.empty()) << "the page's script has no const " << name;
        for (const auto& [key, value] : page) {
            const auto known = engine.find(key);
            if (known == engine.end()) {
                ADD_FAILURE() << name << "." << key << " is not the engine's";
            } else {
                EXPECT_EQ(value, known->second) << name << "." << key;
            }
        }
    };
    check("Menu", commands);
    check("Answer", answers);
    check("Asked", asked);
}

TEST(Site, TheScriptDrawsTheFormsCellsInItsColours) {
    const struct {
        const char* name;
        int value;
    } numbers[] = {
        {"kBoardCells", kColumns * kVisibleRows},   {"kPreviewCells", kPreviewCells},
        {"kPitch", px(form::kCellPitch)},           {"kCell", px(form::kCellSize)},
        {"kPreviewLeft", px(form::kPreviewLeft)},   {"kClientWidth", px(form::kClientWidth)},
        {"kClientHeight", px(form::kClientHeight)},
    };
    for (const auto& n : numbers) {
        const std::string text = constant(n.name);
        EXPECT_EQ(text.empty() ? -1 : std::stoi(text), n.value) << n.name;
    }
    // The columns of the board and of the preview, in the cells' positions.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(script(), m, std::regex(R"(kPitch \* \(i % (\d+)\))")));
    EXPECT_EQ(std::stoi(m[1]), form::kBoardColumns);
    ASSERT_TRUE(std::regex_search(script(), m, std::regex(R"(kPitch \* \(p % (\d+)\))")));
    EXPECT_EQ(std::stoi(m[1]), form::kPreviewColumns);

    // The page's colour numbers are the engine's Colour values.
    EXPECT_EQ(constant("faceColour"), "\"" + hex(form::kFaceDefault) + "\"");
    std::vector<std::string> colours(3);
    colours[static_cast<std::size_t>(Colour::Face)] = "faceColour";
    colours[static_cast<std::size_t>(Colour::Red)] = "\"" + hex(form::kRed) + "\"";
    colours[static_cast<std::size_t>(Colour::LightGrey)] = "\"" + hex(form::kLightGrey) + "\"";
    EXPECT_EQ(constant("cellColours"), "[" + colours[0] + ", " + colours[1] + ", " + colours[2] + "]");
}

TEST(Site, TheStylePlacesTheFormsControls) {
    const struct {
        std::string selector;
        std::string property;
        int twips;
    } placed[] = {
        {".client", "width", form::kClientWidth},
        {".client", "height", form::kClientHeight},
        {"#board", "width", form::kClientWidth},
        {"#board", "height", form::kClientHeight},
        // Both frames share their column and size.
        {".frame", "left", form::kBestFrame.where.left},
        {".frame", "left", form::kHolderFrame.where.left},
        {".frame", "width", form::kBestFrame.where.width},
        {".frame", "height", form::kHolderFrame.where.height},
        {"#" + std::string(form::kBestFrame.name), "top", form::kBestFrame.where.top},
        {"#" + std::string(form::kHolderFrame.name), "top", form::kHolderFrame.where.top},
        {".frame .label", "left", form::kInFrame.left},
        {".frame .label", "top", form::kInFrame.top},
        {".frame .label", "width", form::kInFrame.width},
        {".frame .label", "height", form::kInFrame.height},
        {".score", "left", form::kScore.left},
        {".score", "top", form::kScore.top},
        {".score", "width", form::kScore.width},
        {".score", "height", form::kScore.height},
    };
    for (const auto& p : placed) {
        EXPECT_EQ(pixelsOf(rule(p.selector), p.property), px(p.twips)) << p.selector << " " << p.property;
    }
    // Points at 96 dpi.
    EXPECT_EQ(pixelsOf(rule("body"), "font") * 7200, form::kLabelPoints * 96);
    EXPECT_EQ(pixelsOf(rule(".score"), "font-size") * 7200, form::kScorePoints * 96);
    // The caption starts at its left offset plus its padding.
    const std::string legend = rule(".legend");
    std::smatch padding;
    ASSERT_TRUE(std::regex_search(legend, padding, std::regex(R"(padding: 0 (\d+)px)"))) << legend;
    EXPECT_EQ(pixelsOf(legend, "left") + std::stoi(padding[1]), px(form::kFrameCaptionLeft));
    EXPECT_NE(rule(":root").find("--face: " + hex(form::kFaceDefault) + ";"), std::string::npos);
}

TEST(Site, TheHtmlHoldsTheFormsCaptionsAndNames) {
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

}  // namespace
