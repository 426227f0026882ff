// Checks a screenshot of `brickyard play --screenshot` for the pixels a screen must show.
//   screenshot_check FILE launch    the consent panel with its text and buttons
//   screenshot_check FILE loading   the loading bar part-way: both its fill and its back
//   screenshot_check FILE world     sky (blue, clouds) above lit, varied ground
//   screenshot_check FILE burst     the world, with an explosion's yellow sparks in the middle
//   screenshot_check FILE menu      the main menu: its panel, exit, link and offer buttons, coins
//   screenshot_check FILE settings  the settings panel with its three "on" toggles
//   screenshot_check FILE settings_focus  the settings panel reached with a gamepad: its graphics
//                                   toggles and the focus frame drawn round one of them
//   screenshot_check FILE pause     the pause panel's buttons over the darkened world
//   screenshot_check FILE daily     the daily rewards window: panel, day cards, day 1 glowing, coins, claim
//   screenshot_check FILE wheel     the spin wheel mid-spin: all eight sectors and the needle kicked aside
//   screenshot_check FILE night     a night world: a dark blue sky
//   screenshot_check FILE night_burst      the night world with an explosion's yellow sparks in the middle
//   screenshot_check FILE torchlit OTHER   a night view lit by torches, OTHER the same view with them off
//   screenshot_check FILE debug OTHER      the debug overlay's panel and lines, OTHER the view without it
//   screenshot_check FILE water OTHER      OTHER the same view later: the water has moved, the land not
// Prints what it found; exit code 0 when every expectation holds, 1 otherwise.
#include <stb_image.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

struct Rgb {
    int r, g, b;
};

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    Rgb at(int x, int y) const {
        const std::uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Share of the rows y0 .. y1 - 1 whose pixels are within tolerance of the colour.
double share(const Image& img, Rgb colour, int tolerance, int y0, int y1) {
    long hits = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < img.width; ++x) hits += near(img.at(x, y), colour, tolerance);
    return double(hits) / double(long(img.width) * (y1 - y0));
}

struct ColourExpectation {
    const char* what;
    Rgb colour;
    double min_share;
};

bool expect_colours(const Image& img, const std::vector<ColourExpectation>& table) {
    bool ok = true;
    for (const auto& e : table) {
        double s = share(img, e.colour, 3, 0, img.height);
        bool pass = s >= e.min_share;
        std::printf("%s %s: %.2f%% of the frame (at least %.2f%%)\n", pass ? "ok  " : "FAIL", e.what, s * 100,
                    e.min_share * 100);
        ok = ok && pass;
    }
    return ok;
}

Rgb mean(const Image& img, int y0, int y1) {
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < img.width; ++x, ++n) {
            Rgb c = img.at(x, y);
            r += c.r, g += c.g, b += c.b;
        }
    return {int(r / n), int(g / n), int(b / n)};
}

// Sky: blue fading to a pale horizon, or white cloud; never the green, brown or sand of the land.
bool sky_like(Rgb c) { return c.b >= c.r && c.b >= c.g && c.b > 150; }

bool check_world(const Image& img) {
    int sky_rows = img.height / 10;
    Rgb sky = mean(img, 0, sky_rows);
    long sky_pixels = 0;
    for (int y = 0; y < sky_rows; ++y)
        for (int x = 0; x < img.width; ++x) sky_pixels += sky_like(img.at(x, y));
    double sky_share = double(sky_pixels) / double(long(img.width) * sky_rows);
    bool sky_ok = sky.b > sky.r + 20 && sky.b > 120 && sky_share > 0.9;
    std::printf("%s sky: the top tenth averages (%d, %d, %d), %.0f%% of it blue or cloud\n", sky_ok ? "ok  " : "FAIL",
                sky.r, sky.g, sky.b, sky_share * 100);

    int ground_from = img.height * 7 / 10;
    double sky_in_ground = share(img, sky, 12, ground_from, img.height);
    std::set<int> colours;
    long lit = 0, n = 0;
    for (int y = ground_from; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x, ++n) {
            Rgb c = img.at(x, y);
            colours.insert((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
            lit += (c.r + c.g + c.b) > 90;
        }
    bool ground_ok = sky_in_ground < 0.5 && colours.size() >= 40 && double(lit) / double(n) > 0.5;
    std::printf("%s ground: the bottom three tenths are %.0f%% sky, %zu colours, %.0f%% lit\n",
                ground_ok ? "ok  " : "FAIL", sky_in_ground * 100, colours.size(), 100.0 * double(lit) / double(n));
    return sky_ok && ground_ok;
}

// Sparks: bright yellow, which neither the sky, the grass nor the sand is.
bool check_burst(const Image& img) {
    long sparks = 0, middle = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            Rgb c = img.at(x, y);
            if (c.r < 220 || c.g < 200 || c.b > 150) continue;
            ++sparks;
            middle += x > img.width / 4 && x < img.width * 3 / 4 && y > img.height / 4 && y < img.height * 3 / 4;
        }
    double share_all = double(sparks) / double(long(img.width) * img.height);
    bool ok = share_all >= 0.003 && middle * 10 >= sparks * 8;
    std::printf("%s sparks: %.2f%% of the frame bright yellow (at least 0.30%%), %.0f%% of them in the middle\n",
                ok ? "ok  " : "FAIL", share_all * 100, sparks ? 100.0 * double(middle) / double(sparks) : 0.0);
    return ok;
}

// Behind a pause panel: the world still shows, darkened (many colours, none bright).
bool check_dimmed_world(const Image& img) {
    std::set<int> colours;
    long bright = 0, n = 0;
    for (int y = img.height * 8 / 10; y < img.height; ++y)
        for (int x = img.width / 4; x < img.width * 3 / 4; ++x, ++n) {
            Rgb c = img.at(x, y);
            colours.insert((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
            bright += (c.r + c.g + c.b) > 600;
        }
    bool ok = colours.size() >= 30 && double(bright) / double(n) < 0.05;
    std::printf("%s dimmed world: %zu colours in the lower band, %.1f%% bright\n", ok ? "ok  " : "FAIL", colours.size(),
                100.0 * double(bright) / double(n));
    return ok;
}

// Mean x of the pixels of one colour, or -1 when there are none.
double mean_x(const Image& img, Rgb colour, int tolerance) {
    double sum = 0;
    long n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (near(img.at(x, y), colour, tolerance)) {
                sum += x;
                ++n;
            }
    return n ? sum / double(n) : -1;
}

bool check_wheel(const Image& img) {
    bool ok = expect_colours(img, {{"wheel panel #1d2433", {0x1d, 0x24, 0x33}, 0.10},
                                   {"sector red #e74c3c", {231, 76, 60}, 0.005},
                                   {"sector yellow #f1c40f", {241, 196, 15}, 0.005},
                                   {"sector green #2ecc71", {46, 204, 113}, 0.005},
                                   {"sector blue #3498db", {52, 152, 219}, 0.005},
                                   {"sector purple #9b59b6", {155, 89, 182}, 0.005},
                                   {"sector orange #e67e22", {230, 126, 34}, 0.005},
                                   {"sector teal #1abc9c", {26, 188, 156}, 0.005},
                                   {"sector pink #ec6496", {236, 100, 150}, 0.005},
                                   {"needle #e8e8e8", {0xe8, 0xe8, 0xe8}, 0.0005}});
    // At rest the needle hangs straight down the middle; pegs passing it during a turn keep it
    // swung to the right.
    double needle_x = mean_x(img, {0xe8, 0xe8, 0xe8}, 3);
    bool kicked = needle_x > img.width / 2.0 + 4;
    std::printf("%s needle: its pixels centre at x = %.1f, right of the middle (%d)\n", kicked ? "ok  " : "FAIL",
                needle_x, img.width / 2);
    return ok && kicked;
}

int luma(Rgb c) { return (3 * c.r + 6 * c.g + c.b) / 10; }

double mean_luma(const Image& img, int y0, int y1) {
    long sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < img.width; ++x) sum += luma(img.at(x, y));
    return double(sum) / double(long(img.width) * (y1 - y0));
}

bool check_night(const Image& img) {
    int sky_rows = img.height / 10;
    Rgb sky = mean(img, 0, sky_rows);
    bool sky_ok = sky.b > sky.r && luma(sky) < 40;
    std::printf("%s night sky: the top tenth averages (%d, %d, %d), dark blue\n", sky_ok ? "ok  " : "FAIL", sky.r, sky.g,
                sky.b);
    return sky_ok;
}

// The torches light the ground and the trees around them, warmly; the same view without them
// is dark, and the sky is the same in both.
bool check_torchlit(const Image& on, const Image& off) {
    if (on.width != off.width || on.height != off.height) {
        std::printf("FAIL the two pictures differ in size\n");
        return false;
    }
    const int from = on.height * 3 / 10;
    const double lit_on = mean_luma(on, from, on.height), lit_off = mean_luma(off, from, off.height);
    bool dark_ok = check_night(off) && lit_off < 45;
    std::printf("%s torches off: the lower seven tenths average luma %.0f (below 45)\n", dark_ok ? "ok  " : "FAIL", lit_off);
    long brighter = 0, warmer = 0, n = 0;
    for (int y = from; y < on.height; ++y)
        for (int x = 0; x < on.width; ++x, ++n) {
            Rgb a = on.at(x, y), b = off.at(x, y);
            if (luma(a) - luma(b) < 25) continue;
            ++brighter;
            warmer += (a.r - a.b) > (b.r - b.b);
        }
    const double share_lit = double(brighter) / double(n);
    bool lit_ok = share_lit >= 0.15 && lit_on >= 1.5 * lit_off && warmer * 10 >= brighter * 8;
    std::printf("%s torches on: %.0f%% of the lower frame brighter by 25 or more (at least 15%%), luma %.0f vs %.0f, "
                "%.0f%% of those warmer\n",
                lit_ok ? "ok  " : "FAIL", share_lit * 100, lit_on, lit_off,
                brighter ? 100.0 * double(warmer) / double(brighter) : 0.0);
    double sky_change = 0;
    const int sky_rows = on.height / 10;
    for (int y = 0; y < sky_rows; ++y)
        for (int x = 0; x < on.width; ++x) sky_change += std::abs(luma(on.at(x, y)) - luma(off.at(x, y))) > 12;
    sky_change /= double(long(on.width) * sky_rows);
    bool same_view = sky_change < 0.05;
    std::printf("%s same view: %.1f%% of the top tenth differs (under 5%%)\n", same_view ? "ok  " : "FAIL",
                sky_change * 100);
    return dark_ok && lit_ok && same_view;
}

// The overlay sits at the right, a fifth of the height down: a dark panel with white lines on it.
bool check_debug(const Image& on, const Image& off) {
    if (on.width != off.width || on.height != off.height) {
        std::printf("FAIL the two pictures differ in size\n");
        return false;
    }
    const int x0 = on.width * 3 / 5, x1 = on.width, y0 = on.height * 22 / 100, y1 = on.height * 40 / 100;
    long white_on = 0, white_off = 0, rest = 0, n = 0;
    double rest_on = 0, rest_off = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
            Rgb a = on.at(x, y), b = off.at(x, y);
            bool wa = a.r > 235 && a.g > 235 && a.b > 235, wb = b.r > 235 && b.g > 235 && b.b > 235;
            white_on += wa;
            white_off += wb;
            if (wa || wb) continue;
            ++rest;
            rest_on += luma(a);
            rest_off += luma(b);
        }
    const double text = double(white_on) / double(n), text_before = double(white_off) / double(n);
    bool text_ok = text >= 0.02 && text_before < 0.005;
    std::printf("%s overlay lines: %.1f%% of the area white (at least 2%%), %.2f%% without the overlay\n",
                text_ok ? "ok  " : "FAIL", text * 100, text_before * 100);
    rest_on /= double(rest ? rest : 1);
    rest_off /= double(rest ? rest : 1);
    bool panel_ok = rest_on < 0.6 * rest_off;
    std::printf("%s overlay panel: the area behind the lines averages luma %.0f, %.0f without it\n",
                panel_ok ? "ok  " : "FAIL", rest_on, rest_off);
    return text_ok && panel_ok;
}

// Between two pictures of one view a moment apart the water's surface moves and the land stays.
bool check_water(const Image& now, const Image& later) {
    if (now.width != later.width || now.height != later.height) {
        std::printf("FAIL the two pictures differ in size\n");
        return false;
    }
    long water = 0, water_moved = 0, land = 0, land_moved = 0;
    for (int y = now.height / 3; y < now.height; ++y)
        for (int x = 0; x < now.width; ++x) {
            Rgb a = now.at(x, y), b = later.at(x, y);
            const bool moved = std::abs(luma(a) - luma(b)) > 4 || std::abs(a.b - b.b) > 6;
            if (a.b > a.r + 60 && a.b > a.g + 30 && b.b > b.r + 60) {
                ++water;
                water_moved += moved;
            } else if (a.g > a.b + 20 && b.g > b.b + 20) {
                ++land;
                land_moved += moved;
            }
        }
    const double water_share = double(water) / double(long(now.width) * (now.height - now.height / 3));
    const double moved = water ? double(water_moved) / double(water) : 0, still = land ? double(land_moved) / double(land) : 1;
    bool ok = water_share > 0.05 && moved >= 0.3 && still < 0.05;
    std::printf("%s water: %.0f%% of the lower frame, %.0f%% of it changed (at least 30%%); land changed %.1f%% (under 5%%)\n",
                ok ? "ok  " : "FAIL", water_share * 100, moved * 100, still * 100);
    return ok;
}

bool load(const char* file, Image& img) {
    int channels = 0;
    stbi_uc* data = stbi_load(file, &img.width, &img.height, &channels, 3);
    if (!data) {
        std::fprintf(stderr, "cannot read '%s': %s\n", file, stbi_failure_reason());
        return false;
    }
    img.rgb.assign(data, data + static_cast<size_t>(img.width) * img.height * 3);
    stbi_image_free(data);
    std::printf("%s: %d x %d\n", file, img.width, img.height);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: screenshot_check FILE launch|loading|world|burst|menu|settings|settings_focus|pause|daily|wheel|night\n");
        std::fprintf(stderr, "       screenshot_check FILE torchlit|debug|water OTHER\n");
        return 2;
    }
    Image img;
    if (!load(argv[1], img)) return 1;
    Image other;
    if (argc == 4 && !load(argv[3], other)) return 1;

    std::string mode = argv[2];
    bool ok = false;
    if (mode == "launch")
        ok = expect_colours(img, {{"consent panel #22262e", {0x22, 0x26, 0x2e}, 0.40},
                                  {"white message and OK text", {0xff, 0xff, 0xff}, 0.003},
                                  {"OK button #3a9a3a", {0x3a, 0x9a, 0x3a}, 0.01},
                                  {"privacy button #3b4252", {0x3b, 0x42, 0x52}, 0.01}});
    else if (mode == "loading")
        ok = expect_colours(img, {{"loading background #1d3b5a", {0x1d, 0x3b, 0x5a}, 0.40},
                                  {"filled part of the bar #5ac85a", {0x5a, 0xc8, 0x5a}, 0.002},
                                  {"empty part of the bar #0b1a2a", {0x0b, 0x1a, 0x2a}, 0.002},
                                  {"yellow title #f5d547", {0xf5, 0xd5, 0x47}, 0.002}});
    else if (mode == "world")
        ok = check_world(img);
    else if (mode == "burst")
        ok = check_world(img) && check_burst(img);
    else if (mode == "menu")
        ok = expect_colours(img, {{"menu background #26433a", {0x26, 0x43, 0x3a}, 0.40},
                                  {"exit button #8a3a3a", {0x8a, 0x3a, 0x3a}, 0.01},
                                  {"link buttons #555b66", {0x55, 0x5b, 0x66}, 0.02},
                                  {"coin offers #b07a1e", {0xb0, 0x7a, 0x1e}, 0.02},
                                  {"yellow title and coins #f5d547", {0xf5, 0xd5, 0x47}, 0.005},
                                  {"white labels", {0xff, 0xff, 0xff}, 0.003}});
    else if (mode == "settings")
        ok = expect_colours(img, {{"settings panel #22262e", {0x22, 0x26, 0x2e}, 0.40},
                                  {"three toggles on #3a9a3a", {0x3a, 0x9a, 0x3a}, 0.03},
                                  {"close button #555b66", {0x55, 0x5b, 0x66}, 0.01},
                                  {"white captions", {0xff, 0xff, 0xff}, 0.002}});
    else if (mode == "settings_focus")
        ok = expect_colours(img, {{"settings panel #22262e", {0x22, 0x26, 0x2e}, 0.35},
                                  {"graphics toggles #4a5f8a", {0x4a, 0x5f, 0x8a}, 0.025},
                                  {"graphics arrows #555b66", {0x55, 0x5b, 0x66}, 0.02},
                                  {"focus frame #ffd633", {0xff, 0xd6, 0x33}, 0.001}});
    else if (mode == "pause")
        ok = expect_colours(img, {{"home button #555b66", {0x55, 0x5b, 0x66}, 0.02},
                                  {"restart or resume button", {0x3a, 0x7b, 0xd5}, 0.02},
                                  {"yellow title #f5d547", {0xf5, 0xd5, 0x47}, 0.002}}) &&
             check_dimmed_world(img);
    else if (mode == "daily")
        ok = expect_colours(img, {{"window panel #1d2433", {0x1d, 0x24, 0x33}, 0.15},
                                  {"day cards #2b3345", {0x2b, 0x33, 0x45}, 0.08},
                                  {"day 1 glow #ffe14d", {0xff, 0xe1, 0x4d}, 0.001},
                                  {"day reached and claim button #2fa84f", {0x2f, 0xa8, 0x4f}, 0.01},
                                  {"coins #fac828", {0xfa, 0xc8, 0x28}, 0.003},
                                  {"white titles and labels", {0xff, 0xff, 0xff}, 0.003}});
    else if (mode == "wheel")
        ok = check_wheel(img);
    else if (mode == "night")
        ok = check_night(img);
    else if (mode == "night_burst")
        ok = check_night(img) && check_burst(img);
    else if ((mode == "torchlit" || mode == "debug" || mode == "water") && argc != 4) {
        std::fprintf(stderr, "mode '%s' compares with a second picture\n", argv[2]);
        return 2;
    } else if (mode == "torchlit")
        ok = check_torchlit(img, other);
    else if (mode == "debug")
        ok = check_debug(img, other);
    else if (mode == "water")
        ok = check_water(img, other);
    else {
        std::fprintf(stderr, "unknown mode '%s'\n", argv[2]);
        return 2;
    }
    return ok ? 0 : 1;
}
