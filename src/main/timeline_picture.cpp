/*
 * Draws one session's ad events as a PNG: a labelled row for each listed pair of network and
 * format, with time running left to right. The events go through two passes over one in-memory RGB
 * canvas, first pairing shows with closes into pale bars, then drawing impressions as ticks. Later
 * drawing overwrites earlier drawing, so the order is grid, labels, bars, ticks, and the file is
 * written once at the end. The row table drives both the picture's height and the choice of row
 * for an event.
 */
#include "main/timeline_picture.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace brickyard {

namespace {

using sandbox::AdEventKind;
using sandbox::AdFormat;
using sandbox::AdNetwork;

struct Rgb {
    std::uint8_t r, g, b;
};

struct Row {
    AdNetwork network;
    AdFormat format;
    const char* label;
    Rgb color;
};

// Table order is the order of rows from top to bottom. An event whose network and format pair is
// not listed here is left out of the picture. Label text can only use characters that kFont has,
// or gaps appear in it.
constexpr Row kRows[] = {
    {AdNetwork::Applovin, AdFormat::Banner, "applovin banner", {70, 130, 180}},
    {AdNetwork::Applovin, AdFormat::Banner2, "applovin banner2", {100, 149, 237}},
    {AdNetwork::Applovin, AdFormat::Mrec, "applovin mrec", {60, 179, 113}},
    {AdNetwork::Applovin, AdFormat::Interstitial, "applovin interstitial", {220, 20, 60}},
    {AdNetwork::Applovin, AdFormat::Rewarded, "applovin rewarded", {255, 140, 0}},
    {AdNetwork::Applovin, AdFormat::AppOpen, "applovin appopen", {148, 0, 211}},
    {AdNetwork::Admob, AdFormat::Banner, "admob banner", {0, 139, 139}},
    {AdNetwork::Admob, AdFormat::Interstitial, "admob interstitial", {178, 34, 34}},
    {AdNetwork::Admob, AdFormat::AppOpen, "admob appopen", {199, 21, 133}},
};

// A 5×7 font for the labels: each glyph is seven rows of five bits, top row first.
struct Glyph {
    char c;
    // Bit 0x10 is the leftmost of the five columns and 0x01 the rightmost.
    std::array<std::uint8_t, 7> rows;
};
constexpr Glyph kFont[] = {
    {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}}, {'b', {0x10, 0x10, 0x1E, 0x11, 0x11, 0x11, 0x1E}},
    {'c', {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E}}, {'d', {0x01, 0x01, 0x0F, 0x11, 0x11, 0x11, 0x0F}},
    {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}}, {'i', {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E}},
    {'l', {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'m', {0x00, 0x00, 0x1A, 0x15, 0x15, 0x15, 0x15}},
    {'n', {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}}, {'o', {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}},
    {'p', {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10}}, {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}},
    {'s', {0x00, 0x00, 0x0F, 0x10, 0x0E, 0x01, 0x1E}}, {'t', {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}},
    {'v', {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04}}, {'w', {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
};

class Canvas {
public:
    // Three bytes per pixel, all 255, so the picture starts white.
    Canvas(int w, int h) : w_(w), h_(h), pixels_(static_cast<std::size_t>(w) * h * 3, 255) {}
    void fill(int x0, int y0, int x1, int y1, Rgb c) {
        // The far edges x1 and y1 are exclusive. Clipping to the canvas keeps the pixel writes in
        // bounds, and a rectangle wholly outside it draws nothing.
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, w_), y1 = std::min(y1, h_);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // The cast comes before the multiplication so that the index is computed in size_t
                // rather than int.
                std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * w_ + x) * 3];
                p[0] = c.r, p[1] = c.g, p[2] = c.b;
            }
    }
    // Text at 2× scale; characters without a glyph leave a gap.
    void text(int x, int y, const std::string& s, Rgb c) {
        for (char ch : s) {
            for (const Glyph& g : kFont)
                if (g.c == ch)
                    for (int row = 0; row < 7; ++row)
                        for (int col = 0; col < 5; ++col)
                            if (g.rows[row] & (0x10 >> col)) fill(x + col * 2, y + row * 2, x + col * 2 + 2, y + row * 2 + 2, c);
            // Five columns at two pixels each plus a two-pixel space; characters without a glyph
            // advance by the same amount.
            x += 12;
        }
    }
    bool save(const std::filesystem::path& file) const {
        return stbi_write_png(file.string().c_str(), w_, h_, 3, pixels_.data(), w_ * 3) != 0;
    }

private:
    int w_, h_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace

bool write_timeline_png(const std::filesystem::path& file, const std::vector<sandbox::AdEventRecord>& events,
                        double session_seconds) {
    constexpr int kLabel = 280, kPlot = 1200, kRowH = 34, kTop = 30;
    const int rows = static_cast<int>(std::size(kRows));
    Canvas canvas(kLabel + kPlot + 20, kTop + rows * kRowH + 10);
    // At least one second, so that a session of zero length does not divide by zero in x_of.
    const double span = std::max(1.0, session_seconds);
    // Times outside the session land on the plot's edges. With a span of 600 s, t = 150 gives 280
    // + 0.25 * 1200 = 580.
    auto x_of = [&](double t) { return kLabel + static_cast<int>(std::clamp(t / span, 0.0, 1.0) * kPlot); };

    // A session of exactly 10 minutes gets 11 lines, from 0 to 10, with numbers at 0, 5 and 10.
    for (int m = 0; m * 60.0 <= span; ++m) {
        const int x = x_of(m * 60.0);
        canvas.fill(x, kTop, x + 1, kTop + rows * kRowH, {225, 225, 225});
        if (m % 5 == 0) canvas.text(x - 4, 6, std::to_string(m), {90, 90, 90});
    }
    for (int r = 0; r < rows; ++r) {
        const int y = kTop + r * kRowH;
        canvas.fill(kLabel, y + kRowH - 1, kLabel + kPlot, y + kRowH, {200, 200, 200});
        canvas.fill(8, y + 10, 22, y + 24, kRows[r].color);
        canvas.text(30, y + 10, kRows[r].label, {40, 40, 40});
    }
    auto row_of = [&](const sandbox::AdEventRecord& e) {
        for (int r = 0; r < rows; ++r)
            if (kRows[r].network == e.network && kRows[r].format == e.format) return r;
        return -1;
    };
    // Bars first, from each full-screen ad's show to its close, then the impression ticks.
    std::vector<std::pair<int, double>> open;   // row, shown at
    // A show must come before its close in the list, since the bar is drawn when the close is
    // reached. A close with no open show in its row draws nothing.
    for (const auto& e : events) {
        const int r = row_of(e);
        if (r < 0 || !sandbox::is_full_screen(e.format)) continue;
        if (e.kind == AdEventKind::Shown) open.push_back({r, e.time});
        // Searching from the back pairs a close with the latest open show of its row: after shows
        // at 10 s and 40 s, a close at 45 s draws the bar from 40 s.
        if (e.kind == AdEventKind::Closed)
            for (auto it = open.rbegin(); it != open.rend(); ++it)
                if (it->first == r) {
                    const Rgb c = kRows[r].color;
                    // Halving and adding 127 gives a paler shade that still fits a byte: 220
                    // becomes 237, 20 becomes 137, and 255 would become 254.
                    const Rgb light{static_cast<std::uint8_t>(c.r / 2 + 127), static_cast<std::uint8_t>(c.g / 2 + 127),
                                    static_cast<std::uint8_t>(c.b / 2 + 127)};
                    const int y = kTop + r * kRowH;
                    // At least one pixel wide, so an ad closed within the same pixel column still
                    // shows.
                    canvas.fill(x_of(it->second), y + 12, std::max(x_of(e.time), x_of(it->second) + 1), y + 22, light);
                    // A reverse iterator's base() is one element past the one it refers to, hence
                    // the std::next. The erase invalidates the loop's iterator, so the break must
                    // follow.
                    open.erase(std::next(it).base());
                    break;
                }
    }
    for (const auto& e : events) {
        const int r = row_of(e);
        if (r < 0 || e.kind != AdEventKind::Impression) continue;
        const int x = x_of(e.time), y = kTop + r * kRowH;
        // Three pixels wide, centred on the time, and taller than the bars so that a tick stands
        // out on top of one.
        canvas.fill(x - 1, y + 6, x + 2, y + kRowH - 6, kRows[r].color);
    }
    return canvas.save(file);
}

}  // namespace brickyard
