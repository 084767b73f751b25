// Writes the installed desktop entry at install time: the template with Exec= and TryExec= naming the
// installed program by its absolute path, written by the desktop-entry rules (a prefix may hold a space, a
// percent sign or a quote), the same rules the launch-at-login entry is written by.
//   pv_make_desktop_entry <template> <installed program> <entry to write>

#include "platform/desktop_entry.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

namespace {

void replaceAll(std::string& text, std::string_view from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <template> <installed program> <entry to write>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    const std::string program = argv[2];
    replaceAll(text, "@PV_EXEC@", pv::DesktopEntry::execCommand(program));
    replaceAll(text, "@PV_TRY_EXEC@", pv::DesktopEntry::escaped(program));
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
        return 1;
    }
    return 0;
}
