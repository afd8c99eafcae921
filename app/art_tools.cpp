/*
 * Carries out the art commands: RunArtTool picks one by its name, and each command reads its own
 * arguments and returns an exit code. The contact sheet, a single picture and a mockup all go from
 * SVG text to an engine::RasterImage, then through ToSurface to a Cairo surface written as PNG.
 * The cache command instead fills one AtlasBuilder per page through FieldAtlas and Backdrop, which
 * share AddSource, and times ArtCache loading or building each page. Helpers report trouble as
 * false with a message, which the commands pass to Fail.
 */
#include "app/art_tools.h"
#include "app/picture_groups.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/art/art_cache.h"
#include "engine/art/svg_rasterizer.h"
#include "app/ui_mockup.h"

namespace app {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage:\n"
    "  tarvonix art contact-sheet FILE [--assets DIR]   every picture under DIR/art on grey, named (PNG)\n"
    "  tarvonix art render SVG WIDTH HEIGHT FILE        one picture at that size (PNG)\n"
    "  tarvonix art mockup SVG FILE [--assets DIR]      a screen mockup with the kit pictures it names (PNG)\n"
    "  tarvonix art cache [--height H] [--cache-dir DIR] [--threads N] [--all-backdrops]\n"
    "                                                   render (or load) what a start needs, timed\n";

// Returns the exit code so that a command can report and leave in one statement. The code 2 means
// the command was not carried out; 1 is used for a contact sheet that was written with pictures
// missing.
int Fail(const std::string& message) {
    std::fprintf(stderr, "tarvonix art: %s\n", message.c_str());
    return 2;
}

// False means the file could not be opened. An empty file is read successfully as an empty string,
// and binary mode leaves the bytes unchanged.
bool ReadBytes(const fs::path& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

// Premultiplied RGBA bytes back into Cairo's native 0xAARRGGBB words.
cairo_surface_t* ToSurface(const engine::RasterImage& image) {
    // The caller owns the surface and must destroy it.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    unsigned char* data = cairo_image_surface_get_data(s);
    // Rows are addressed by Cairo's own stride, which is not bound to equal four times the width.
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.At(x, y);
            // Both sides are premultiplied, so the channels are merely reordered: half-transparent
            // red, bytes 80 00 00 80, becomes the word 0x80800000. Building a whole word and
            // copying it gives the native byte order Cairo expects on either kind of machine.
            const std::uint32_t word = (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16) |
                                       (std::uint32_t(p[1]) << 8) | std::uint32_t(p[2]);
            std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, &word, 4);
        }
    // Cairo has to be told that the pixels were changed without its drawing calls, or it may go on
    // using what it had cached.
    cairo_surface_mark_dirty(s);
    return s;
}

bool WritePng(cairo_surface_t* surface, const std::string& path) {
    return cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// Unlike the other commands this one gets argv unshifted: "art", "render" and four arguments make
// the six.
int Render(int argc, char** argv) {
    if (argc != 6) return Fail(std::string("render takes SVG WIDTH HEIGHT FILE\n") + kUsage);
    std::string svg;
    if (!ReadBytes(argv[2], &svg)) return Fail(std::string("cannot read ") + argv[2]);
    const int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    std::string error;
    engine::RasterImage image = engine::RasterizeSvg(svg, w, h, &error);
    if (!image) return Fail(std::string(argv[2]) + ": " + error);
    cairo_surface_t* s = ToSurface(image);
    const bool ok = WritePng(s, argv[5]);
    cairo_surface_destroy(s);
    return ok ? 0 : Fail(std::string("cannot write ") + argv[5]);
}

int Mockup(int argc, char** argv) {
    std::string assets = TARVONIX_ASSETS_DIR;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--assets") == 0 && i + 1 < argc) {
            assets = argv[++i];
        } else {
            args.emplace_back(argv[i]);
        }
    }
    if (args.size() != 2) return Fail(std::string("mockup takes SVG FILE\n") + kUsage);
    std::string svg, error;
    // The composed SVG exists only in memory, so the messages below name the source file args[0]
    // instead.
    if (!ComposeMockup(args[0], assets, &svg, &error)) return Fail(error);
    engine::SvgSize size;
    if (!engine::SvgIntrinsicSize(svg, &size, &error)) return Fail(args[0] + ": " + error);
    // The mockup is rendered at the size its own SVG declares, rounded to whole pixels.
    engine::RasterImage image = engine::RasterizeSvg(svg, int(std::lround(size.width)), int(std::lround(size.height)), &error);
    if (!image) return Fail(args[0] + ": " + error);
    cairo_surface_t* s = ToSurface(image);
    const bool ok = WritePng(s, args[1]);
    cairo_surface_destroy(s);
    return ok ? 0 : Fail("cannot write " + args[1]);
}

// The point x, y is the left end of the baseline, not the top corner, and the colour is whatever
// source the caller set last.
void Label(cairo_t* cr, double x, double y, double size, const std::string& text) {
    cairo_select_font_face(cr, "Comfortaa", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

int ContactSheet(int argc, char** argv) {
    std::string out, assets = TARVONIX_ASSETS_DIR;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--assets" && i + 1 < argc) {
            assets = argv[++i];
        } else if (out.empty() && arg[0] != '-') {
            // The first argument without a dash is the output file; a second one ends up in the
            // error branch.
            out = arg;
        } else {
            return Fail("unexpected " + arg + "\n" + kUsage);
        }
    }
    if (out.empty()) return Fail(std::string("contact-sheet needs a FILE\n") + kUsage);
    const fs::path root = fs::path(assets) / "art";
    std::vector<fs::path> files;
    std::error_code ec;
    // The error_code forms do not throw. A missing folder ends the loop at once and is reported
    // below as having no SVG; an error midway keeps the files found so far.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".svg") files.push_back(it->path());
    if (files.empty()) return Fail("no SVG under " + root.string());
    // A directory is listed in no particular order; sorting gives the same sheet for the same
    // files.
    std::sort(files.begin(), files.end());

    // Each cell: the picture fitted into a box, its 64 px thumbnail beside it, its name below.
    constexpr int kBox = 200, kThumb = 64, kCellW = kBox + kThumb + 36, kCellH = kBox + 46, kColumns = 8;
    constexpr int kTitle = 56;
    // Rounds up so that a partly filled last row counts: 17 pictures give (17 + 7) / 8 = 3 rows,
    // 16 give 2. Three rows make a sheet of 2400 x 794 pixels, from 8 x 300 and 56 + 3 x 246.
    const int rows = (static_cast<int>(files.size()) + kColumns - 1) / kColumns;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kColumns * kCellW, kTitle + rows * kCellH);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.96, 0.96, 0.96);
    Label(cr, 16, 38, 26, "Tarvonix pictures: assets/art (" + std::to_string(files.size()) + ")");

    int failures = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Cells fill from left to right, then downwards: picture 9 is in column 1 of row 1, at
        // 300, 302.
        const double cx = static_cast<double>(i % kColumns) * kCellW, cy = kTitle + static_cast<double>(i / kColumns) * kCellH;
        // The folder stays in the name and the extension goes, as in field/bunny_idle.
        const std::string name = fs::relative(files[i], root).replace_extension().string();
        std::string svg, error;
        engine::SvgSize size;
        engine::RasterImage big, thumb;
        // If any step fails, at least one of the two images stays empty. The cell is still drawn,
        // so one bad picture does not stop the sheet.
        if (ReadBytes(files[i], &svg) && engine::SvgIntrinsicSize(svg, &size, &error) && size.width > 0 &&
            size.height > 0) {
            // The smaller ratio makes both sides fit and keeps the proportions: 400 x 100 gives
            // min(0.5, 2) = 0.5 and a picture of 200 x 50. Small pictures are enlarged the same
            // way.
            const double fit = std::min(kBox / size.width, kBox / size.height);
            const double fitThumb = std::min(kThumb / size.width, kThumb / size.height);
            big = engine::RasterizeSvg(svg, std::max(1, int(size.width * fit)), std::max(1, int(size.height * fit)),
                                       &error);
            // Rendered from the SVG again, not shrunk from the big picture, so it shows what
            // rasterizing at that size gives. A 1000 x 10 picture would be 0.64 pixels high here;
            // the lower limit of 1 keeps it from vanishing.
            thumb = engine::RasterizeSvg(svg, std::max(1, int(size.width * fitThumb)),
                                         std::max(1, int(size.height * fitThumb)), &error);
        }
        // A slightly darker well marks each picture's own box, so its margins show.
        cairo_set_source_rgb(cr, 0.46, 0.46, 0.46);
        cairo_rectangle(cr, cx + 12, cy + 8, kBox, kBox);
        cairo_rectangle(cr, cx + 24 + kBox, cy + 8, kThumb, kThumb);
        cairo_fill(cr);
        if (big && thumb) {
            cairo_surface_t* b = ToSurface(big);
            // Centres the picture in its well. The integer division keeps the offset on whole
            // pixels, so the image is copied without being resampled.
            cairo_set_source_surface(cr, b, cx + 12 + (kBox - big.width) / 2, cy + 8 + (kBox - big.height) / 2);
            cairo_paint(cr);
            // The context holds its own reference to the surface as its current source, so it can
            // be released here.
            cairo_surface_destroy(b);
            cairo_surface_t* t = ToSurface(thumb);
            cairo_set_source_surface(cr, t, cx + 24 + kBox + (kThumb - thumb.width) / 2,
                                     cy + 8 + (kThumb - thumb.height) / 2);
            cairo_paint(cr);
            cairo_surface_destroy(t);
            cairo_set_source_rgb(cr, 0.98, 0.98, 0.98);
        } else {
            ++failures;
            std::fprintf(stderr, "tarvonix art: %s: %s\n", files[i].string().c_str(), error.c_str());
            // The colour is for the label below: pink marks the name of a picture that failed,
            // near white one that was drawn.
            cairo_set_source_rgb(cr, 1.0, 0.3, 0.6);
        }
        Label(cr, cx + 12, cy + kBox + 32, 15, name);
    }
    cairo_destroy(cr);
    const bool ok = WritePng(sheet, out);
    cairo_surface_destroy(sheet);
    // No cairo_debug_reset_static_data() here: the pictures' own text (the skins' share cards) keeps
    // fonts alive through librsvg, and the reset aborts on live fonts. What Cairo keeps stays reachable.
    if (!ok) return Fail("cannot write " + out);
    std::printf("%s: %zu pictures%s\n", out.c_str(), files.size(),
                failures ? (", " + std::to_string(failures) + " could not be rendered").c_str() : "");
    // The sheet has been written in both cases; 1 lets a build script notice that pictures are
    // missing from it.
    return failures ? 1 : 0;
}


bool AddSource(engine::AtlasBuilder* builder, const fs::path& file, const std::string& name, int screenHeight,
               std::string* error) {
    std::string svg;
    if (!ReadBytes(file, &svg)) {
        *error = "cannot read " + file.string();
        return false;
    }
    engine::SvgSize size;
    // The reason arrives in *error and gets the file name put in front, so error must not be null.
    if (!engine::SvgIntrinsicSize(svg, &size, error)) {
        *error = file.string() + ": " + *error;
        return false;
    }
    // Sizes are nominal for a height of 1920. At 1080 the scale is 0.5625, so a 64-pixel side
    // becomes 36; a side that would round to 0 is kept at 1.
    const double scale = screenHeight / 1920.0;
    builder->AddSvg(name, std::move(svg), std::max(1, int(std::lround(size.width * scale))),
                    std::max(1, int(std::lround(size.height * scale))));
    return true;
}

int Cache(int argc, char** argv) {
    // hardware_concurrency may return 0 when the number is unknown, which the lower limit turns
    // into one thread; the default does not go above four.
    int height = 1920, threads = int(std::max(1u, std::min(4u, std::thread::hardware_concurrency())));
    bool allBackdrops = false;
    std::string dir = engine::ArtCache::DefaultDirectory();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--height" && i + 1 < argc) {
            height = std::atoi(argv[++i]);
        } else if (arg == "--cache-dir" && i + 1 < argc) {
            dir = argv[++i];
        } else if (arg == "--threads" && i + 1 < argc) {
            threads = std::atoi(argv[++i]);
        } else if (arg == "--all-backdrops") {
            allBackdrops = true;
        } else {
            return Fail("unexpected " + arg + "\n" + kUsage);
        }
    }
    // Also catches a height that is not a number, since atoi turns that into 0.
    if (height < 240 || height > 4320) return Fail("--height takes 240 to 4320");
    const engine::ArtCache cache(dir);
    std::vector<std::pair<std::string, engine::AtlasBuilder>> pages;
    std::string error;
    pages.emplace_back("field", engine::AtlasBuilder());
    // The builder is filled in place in the vector. Its address is good for this call only,
    // because the next emplace_back may move the pages.
    if (!FieldAtlas(TARVONIX_ASSETS_DIR, height, &pages.back().second, &error)) return Fail(error);
    std::vector<std::string> backdrops = BackdropNames(TARVONIX_ASSETS_DIR);
    // Without --all-backdrops just the first name is kept, so one backdrop page is timed beside
    // the field page.
    if (!allBackdrops && !backdrops.empty()) backdrops.resize(1);
    for (const std::string& b : backdrops) {
        pages.emplace_back("backdrop_" + b, engine::AtlasBuilder());
        if (!Backdrop(TARVONIX_ASSETS_DIR, b, height, &pages.back().second, &error)) return Fail(error);
    }
    using Clock = std::chrono::steady_clock;
    // Timing starts once the SVG files have been read into the builders, so the figures leave that
    // reading out. The total includes printing the lines.
    const auto start = Clock::now();
    for (auto& [slot, builder] : pages) {
        const auto t0 = Clock::now();
        engine::AtlasPage page;
        engine::ArtCache::Outcome outcome;
        if (!cache.LoadOrBuild(slot, builder, &page, threads, &outcome)) return Fail(slot + " does not fit one page");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        std::printf("%-22s %3zu pictures  %4d x %-4d  %7.1f ms  %s\n", slot.c_str(), builder.size(), page.image.width,
                    page.image.height, ms, outcome.fromCache ? "from the cache" : "rendered");
    }
    std::printf("%-22s %7.1f ms  (cache %s)\n", "total", std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                dir.empty() ? "off" : dir.c_str());
    return 0;
}

}  // namespace

bool FieldAtlas(const std::string& assetsDir, int screenHeight, engine::AtlasBuilder* builder, std::string* error) {
    const std::vector<std::string> paths = FieldPicturePaths(assetsDir);
    if (paths.empty()) {
        *error = "no pictures under " + (fs::path(assetsDir) / "art").string();
        return false;
    }
    // The path below the assets folder is also the picture's name in the atlas. After a failure
    // the builder still holds the pictures added before it, so it should not be used as a full
    // page.
    for (const std::string& p : paths)
        if (!AddSource(builder, fs::path(assetsDir) / p, p, screenHeight, error)) return false;
    return true;
}

// The name comes without folder or extension: "x" is read from art/backdrops/x.svg and takes that
// path as its name in the atlas.
bool Backdrop(const std::string& assetsDir, const std::string& name, int screenHeight, engine::AtlasBuilder* builder,
              std::string* error) {
    // Backdrops are drawn far larger than the screen; their 1024 x 1536 sources scale with it too.
    const fs::path file = fs::path(assetsDir) / "art" / "backdrops" / (name + ".svg");
    return AddSource(builder, file, "art/backdrops/" + name + ".svg", screenHeight, error);
}


int RunArtTool(int argc, char** argv) {
    // Shifting by one makes the command's name argv[0], so the command can read its arguments from
    // index 1.
    if (argc >= 2 && std::strcmp(argv[1], "contact-sheet") == 0) return ContactSheet(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "render") == 0) return Render(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "mockup") == 0) return Mockup(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "cache") == 0) return Cache(argc - 1, argv + 1);
    // Help that was asked for goes to stdout with code 0; a missing or unknown command gets the
    // same text on stderr with code 2.
    std::fputs(kUsage, argc >= 2 && std::strcmp(argv[1], "--help") == 0 ? stdout : stderr);
    return argc >= 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
}

}  // namespace app
