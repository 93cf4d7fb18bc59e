// The page's share of the form, written at build time (make_page_form): the
// places, colours, type sizes, captions, names and menus of game/form.h, and
// the engine's numbers of menu commands, answers and questions, as HTML, CSS
// and a script. The page's hand-written files name them by placeholders
// (@NAME@) or by the script's constants, so nothing of the form is written
// twice.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace quellon::page {

// Every placeholder of the page's templates and its text.
using Values = std::map<std::string, std::string, std::less<>>;
Values formValues();

// The page's constants of the form and the engine, as a script that the
// build puts first in the scope of the page's files.
std::string formScript();

// The text with each @NAME@ (NAME of capitals, digits and underscores)
// replaced by its value; any other @ stays, as CSS's @media does. A name
// without a value is an error, named in `error`.
struct Filled {
    std::string text;
    std::string error;
};
Filled fill(std::string_view text, const Values& values);

// Text for HTML's elements and its double-quoted attributes alike.
std::string htmlText(std::string_view text);
// A JavaScript string literal, double-quoted.
std::string scriptString(std::string_view text);
// 0xRRGGBB as CSS writes it, #rrggbb.
std::string cssColour(std::uint32_t rgb);

}  // namespace quellon::page
