/*
 * Makes a mockup SVG self-contained by replacing its references to kit pictures with the pictures'
 * own bytes. ComposeMockup reads the kit manifest, loads the mockup and visits each image element:
 * the file is checked, read and encoded as a data address, then either put back into the same
 * element or handed to Slice, which builds stretched pieces from it. The manifest is needed only
 * to learn which pictures have borders and what their natural size is. Failures return false with
 * a reason in `error`, and `out` is written only once everything has worked.
 */
#include "app/ui_mockup.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace app {

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk. False means the file could not be opened; an
// empty file gives an empty string and true.
bool ReadFile(const fs::path& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

// Each three bytes make 24 bits, written as four digits of 6 bits. The reserve rounds up to whole
// groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
std::string Base64(const std::string& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
    // The casts to uint8_t keep a negative char from spreading its sign over the other bytes'
    // bits.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (unsigned(std::uint8_t(bytes[i])) << 16) | (unsigned(std::uint8_t(bytes[i + 1])) << 8) |
                           unsigned(std::uint8_t(bytes[i + 2]));
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    // One or two bytes are left, and = fills the group up to four: M becomes TQ== and Ma becomes
    // TWE=.
    if (i < bytes.size()) {
        unsigned v = unsigned(std::uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) v |= unsigned(std::uint8_t(bytes[i + 1])) << 8;
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Three decimals without the idle zeros: 12.500 gives 12.5 and 100.000 gives 100. The point stops
// the stripping, so zeros of the whole part stay.
std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// True when `inner` lies inside `root` (both made absolute and free of "..").
bool Inside(const fs::path& inner, const fs::path& root) {
    // The character after the shared prefix must be a slash, or /data/assets2/x.svg would count as
    // inside /data/assets. The size test comes first, so that index exists and the root itself is
    // not inside.
    const std::string a = fs::weakly_canonical(inner).string(), b = fs::weakly_canonical(root).string();
    return a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '/';
}

// Nine nested viewports over one embedded copy each: corners at their own size, edges stretched
// along their edge, the middle both ways. Destination cuts fall on whole pixels so no seam shows.
void Slice(pugi::xml_node group, const KitEntry& k, const std::string& data, double x, double y, double w, double h) {
    // These are the borders as drawn, and may shrink or grow below; k keeps the borders in the
    // picture's own units for cutting the source.
    double l = k.left, t = k.top, r = k.right, b = k.bottom;
    // A 3-slice has no middle one way: that way it scales as a whole.
    if (k.left + k.right >= k.width) {
        // A picture 40 wide with borders of 20 and 20, drawn 100 wide, gets 50 and 50: the halves
        // meet and the middle column is empty.
        l = k.left * w / k.width;
        r = w - l;
    }
    if (k.top + k.bottom >= k.height) {
        t = k.top * h / k.height;
        b = h - t;
    }
    // Borders that do not fit are shrunk by one factor, which keeps their proportion: 30 and 10 in
    // a width of 20 become 15 and 5.
    if (l + r > w) {
        const double f = w / (l + r);
        l *= f;
        r *= f;
    }
    if (t + b > h) {
        const double f = h / (t + b);
        t *= f;
        b *= f;
    }
    // Four cuts bound three columns or rows. s is measured in the picture, d in the mockup, and
    // the same index in both belongs to the same cut.
    const double sx[4] = {0, k.left, k.width - k.right, k.width};
    const double sy[4] = {0, k.top, k.height - k.bottom, k.height};
    // Neighbours share the rounded cut, so one piece ends exactly where the next begins. The outer
    // edges are not rounded and keep the place the mockup gave.
    const double dx[4] = {x, std::round(x + l), std::round(x + w - r), x + w};
    const double dy[4] = {y, std::round(y + t), std::round(y + h - b), y + h};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const double pw = dx[col + 1] - dx[col], ph = dy[row + 1] - dy[row];
            // Skips the cells without area, such as the middle of a 3-slice.
            if (pw <= 0 || ph <= 0 || sx[col + 1] <= sx[col] || sy[row + 1] <= sy[row]) continue;
            pugi::xml_node piece = group.append_child("svg");
            piece.append_attribute("x") = Num(dx[col]).c_str();
            piece.append_attribute("y") = Num(dy[row]).c_str();
            piece.append_attribute("width") = Num(pw).c_str();
            piece.append_attribute("height") = Num(ph).c_str();
            // The viewBox picks this cell's part of the picture; a nested svg clips to its
            // viewport by default, so the rest of the image stays hidden.
            const std::string box = Num(sx[col]) + " " + Num(sy[row]) + " " + Num(sx[col + 1] - sx[col]) + " " +
                                    Num(sy[row + 1] - sy[row]);
            piece.append_attribute("viewBox") = box.c_str();
            // By default the aspect ratio would be kept, and an edge piece would not fill its
            // cell.
            piece.append_attribute("preserveAspectRatio") = "none";
            pugi::xml_node image = piece.append_child("image");
            // Drawn at the full size from the manifest, so that the viewBox can be given in the
            // picture's own coordinates.
            image.append_attribute("width") = Num(k.width).c_str();
            image.append_attribute("height") = Num(k.height).c_str();
            image.append_attribute("href") = data.c_str();
        }
}

}  // namespace

// On a bad entry `kit` holds the entries read before it, so it is of use only when this returns
// true.
bool ReadKit(const std::string& assetsDir, std::vector<KitEntry>* kit, std::string* error) {
    const fs::path path = fs::path(assetsDir) / "art" / "ui" / "kit.json";
    std::string text;
    if (!ReadFile(path, &text)) {
        *error = "cannot read " + path.string();
        return false;
    }
    // The last argument turns exceptions off: text that is not JSON comes back as a discarded
    // value, tested next.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("pictures") || !doc["pictures"].is_array()) {
        *error = path.string() + " is not a kit manifest (an object with a \"pictures\" array)";
        return false;
    }
    kit->clear();
    for (const auto& p : doc["pictures"]) {
        KitEntry e;
        // Each key is tested before it is read: operator[] on a const object requires the key to
        // exist, and get throws on the wrong type.
        if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || !p.contains("file") ||
            !p["file"].is_string() || !p.contains("size") || !p["size"].is_array() || p["size"].size() != 2 ||
            !p["size"][0].is_number() || !p["size"][1].is_number()) {
            *error = path.string() + ": every picture needs a name, a file and a size [width, height]";
            return false;
        }
        e.name = p["name"].get<std::string>();
        e.file = p["file"].get<std::string>();
        e.width = p["size"][0].get<double>();
        e.height = p["size"][1].get<double>();
        // A slice is optional; without one the entry keeps sliced false and is embedded whole at
        // any size.
        if (p.contains("slice")) {
            const auto& s = p["slice"];
            if (!s.is_array() || s.size() != 4 || !s[0].is_number() || !s[1].is_number() || !s[2].is_number() ||
                !s[3].is_number()) {
                *error = path.string() + ": " + e.name + ": a slice is [left, top, right, bottom]";
                return false;
            }
            e.sliced = true;
            e.left = s[0].get<double>();
            e.top = s[1].get<double>();
            e.right = s[2].get<double>();
            e.bottom = s[3].get<double>();
        }
        kit->push_back(std::move(e));
    }
    return true;
}

bool ComposeMockup(const std::string& svgPath, const std::string& assetsDir, std::string* out, std::string* error) {
    std::vector<KitEntry> kit;
    if (!ReadKit(assetsDir, &kit, error)) return false;
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(svgPath.c_str());
    if (!parsed) {
        *error = svgPath + ": " + parsed.description();
        return false;
    }
    const fs::path base = fs::path(svgPath).parent_path();
    const fs::path assets = fs::path(assetsDir);
    // The nodes are gathered first because the loop inserts groups and removes images while it
    // runs.
    std::vector<pugi::xml_node> all;
    // local-name() finds the elements whatever namespace prefix the mockup uses.
    for (const pugi::xpath_node& n : doc.select_nodes("//*[local-name()='image']")) all.push_back(n.node());
    for (pugi::xml_node image : all) {
        pugi::xml_attribute href = image.attribute("href");
        // Older SVGs write the reference as xlink:href. The handle is kept, so the data address
        // later goes back under the name that was found.
        if (!href) href = image.attribute("xlink:href");
        const std::string ref = href.as_string();
        if (ref.empty() || ref.rfind("data:", 0) == 0) continue;
        const fs::path file = base / ref;
        // Joining with an absolute reference drops `base`, and one with .. can climb out of it, so
        // the joined path is what gets tested.
        if (file.extension() != ".svg" || !Inside(file, assets)) {
            *error = svgPath + ": " + ref + " is not an SVG under " + assetsDir;
            return false;
        }
        std::string bytes;
        if (!ReadFile(file, &bytes)) {
            *error = svgPath + ": cannot read " + ref;
            return false;
        }
        const std::string data = "data:image/svg+xml;base64," + Base64(bytes);
        // Both sides are canonical so that the result has the form the manifest uses, such as
        // art/ui/button.svg, however the mockup spelled the path.
        const std::string name = fs::relative(fs::weakly_canonical(file), fs::weakly_canonical(assets)).string();
        const KitEntry* entry = nullptr;
        for (const KitEntry& k : kit)
            if (k.file == name) entry = &k;
        // A missing width or height reads as 0, which sends the image to plain embedding below.
        const double w = image.attribute("width").as_double(), h = image.attribute("height").as_double();
        // Only a sliced picture at another size needs pieces; at its own size, within 0.01, one
        // embedded copy looks the same.
        if (entry && entry->sliced && w > 0 && h > 0 &&
            (std::abs(w - entry->width) > 0.01 || std::abs(h - entry->height) > 0.01)) {
            // SVG paints in document order, so the group takes the image's place among its
            // siblings to keep what lies over and under it.
            pugi::xml_node group = image.parent().insert_child_before("g", image);
            // The remaining attributes, such as opacity or transform, move to the group and so act
            // on the nine pieces as one. Those skipped are set on each piece by Slice.
            for (pugi::xml_attribute a : image.attributes()) {
                const std::string an = a.name();
                if (an == "x" || an == "y" || an == "width" || an == "height" || an == "href" || an == "xlink:href" ||
                    an == "preserveAspectRatio")
                    continue;
                group.append_attribute(a.name()) = a.value();
            }
            Slice(group, *entry, data, image.attribute("x").as_double(), image.attribute("y").as_double(), w, h);
            // Removed last, since its attributes and its position are read until here.
            image.parent().remove_child(image);
        } else {
            href.set_value(data.c_str());
        }
    }
    std::ostringstream s;
    doc.save(s, "", pugi::format_raw);
    *out = s.str();
    return true;
}

}  // namespace app
