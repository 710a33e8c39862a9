// retrodisk drives: the drive list lines, with what each drive is.
#include <sstream>

#include "cli/commands.h"
#include "cli/json.h"

namespace retrodisk::cli {
namespace {

// Control characters of a product text would garble the terminal.
std::string printable(const std::string& text) {
    // Every byte below 0x20, and DEL, becomes '?'. Bytes from 0x80 up are kept, so UTF-8 product
    // names pass through.
    std::string out = text;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

// The marks are joined in a fixed order: a removable, mounted drive shows "[removable, mounted]".
// An empty path is shown as "-".
std::string drive_details(const DriveInfo& d) {
    std::string marks;
    auto mark = [&](bool on, const char* word) {
        if (!on) return;
        if (!marks.empty()) marks += ", ";
        marks += word;
    };
    mark(d.removable, "removable");
    mark(d.system, "system");
    mark(d.mounted, "mounted");
    std::string line = "    " + (d.path.empty() ? std::string("-") : d.path);
    if (!d.product.empty()) line += "  \"" + printable(d.product) + "\"";
    if (!marks.empty()) line += "  [" + marks + "]";
    return line;
}

}  // namespace

int drives_command(CommandContext& ctx) {
    const std::vector<DriveInfo> drives = detect_all(ctx.env.drives);
    // The JSON output gives every field of every drive, even where the text listing would skip the
    // detail line.
    if (ctx.args.has("--json")) {
        JsonWriter json;
        json.begin_array();
        for (const DriveInfo& d : drives) {
            json.begin_object()
                .key("number").value(static_cast<std::int32_t>(d.number))
                .key("path").value(d.path)
                .key("line").value(drive_list_line(d))
                .key("sectors").value(d.sectors)
                .key("removable").value(d.removable)
                .key("product").value(d.product)
                .key("system").value(d.system)
                .key("mounted").value(d.mounted)
                .end_object();
        }
        json.end_array();
        ctx.out << json.str();
        return EXIT_DONE;
    }
    // The detail line follows only when detection knows a size or a product name; otherwise the
    // list line stands alone.
    for (const DriveInfo& d : drives) {
        ctx.out << drive_list_line(d) << "\n";
        if (d.sectors != 0 || !d.product.empty()) ctx.out << drive_details(d) << "\n";
    }
    return EXIT_DONE;
}

}  // namespace retrodisk::cli
