// make_page_form TEMPLATE OUTPUT [NAME=VALUE]...: writes the template with
// its placeholders filled from the form (web/page_form.h) and from the
// NAME=VALUE pairs given, or fails on a placeholder it has no value for.
// make_page_form --script OUTPUT: writes the page's constants of the form.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "web/page_form.h"

namespace {

bool write(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) std::cerr << "make_page_form: cannot write " << path << "\n";
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quellon::page;
    if (argc == 3 && std::string_view(argv[1]) == "--script") return write(argv[2], formScript()) ? 0 : 1;
    if (argc < 3) {
        std::cerr << "usage: make_page_form TEMPLATE OUTPUT [NAME=VALUE]...\n"
                     "       make_page_form --script OUTPUT\n";
        return 2;
    }
    Values values = formValues();
    for (int i = 3; i < argc; ++i) {
        const std::string_view pair = argv[i];
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            std::cerr << "make_page_form: " << pair << " is no NAME=VALUE\n";
            return 2;
        }
        values[std::string(pair.substr(0, equals))] = std::string(pair.substr(equals + 1));
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "make_page_form: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const Filled filled = fill(text.str(), values);
    if (!filled.error.empty()) {
        std::cerr << "make_page_form: " << argv[1] << ": " << filled.error << "\n";
        return 1;
    }
    return write(argv[2], filled.text) ? 0 : 1;
}
