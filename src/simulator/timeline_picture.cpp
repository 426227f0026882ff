/*
 * Paints a chart of marks over time into an RGB pixel buffer in memory and encodes it as a PNG at
 * the end. All drawing comes down to filled rectangles: stb_easy_font turns text into quads, and
 * each quad goes through the same clipped fill as the grid lines and bars. Later drawing covers
 * earlier drawing, so the grid and labels go down first and the marks last. No file is touched
 * until the final save, whose result becomes the return value.
 */
#include "simulator/timeline_picture.h"

#include <algorithm>
#include <cstdint>
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#include <stb/stb_easy_font.h>
#pragma GCC diagnostic pop

namespace brickyard {

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

class Canvas {
public:
    // Three bytes a pixel, rows from the top without padding, white to begin with. The cast comes
    // first so that the product is computed in size_t rather than int.
    Canvas(int w, int h) : w_(w), h_(h), pixels_(static_cast<std::size_t>(w) * h * 3, 255) {}
    // Ranges are half-open: column x1 and row y1 stay unpainted. Corners are clipped to the
    // canvas, so shapes may stick out of it, and an empty or reversed range paints nothing.
    void fill(int x0, int y0, int x1, int y1, Rgb c) {
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, w_), y1 = std::min(y1, h_);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * w_ + x) * 3];
                p[0] = c.r, p[1] = c.g, p[2] = c.b;
            }
    }
    // Text at `scale` times the easy font's size (its capitals are 7 pixels high); its quads
    // are axis-aligned, so each one is a filled rectangle.
    void text(int x, int y, const std::string& s, Rgb c, int scale = 2) {
        // The font has printable ASCII only and reads other bytes outside its table.
        std::vector<char> chars;
        for (char ch : s) chars.push_back(ch >= 32 && ch < 127 ? ch : '?');
        chars.push_back('\0');
        std::vector<float> buffer(chars.size() * 270);   // the header asks for ~270 bytes per character; floats are four
        const int quads = stb_easy_font_print(0, 0, chars.data(), nullptr, buffer.data(), static_cast<int>(buffer.size() * sizeof(float)));
        for (int q = 0; q < quads; ++q) {
            const float* v = &buffer[static_cast<std::size_t>(q) * 16];   // 4 vertices of x, y, z, colour
            // Vertices 0 and 2 are opposite corners, so they give the whole rectangle; min and max
            // make the corner order irrelevant.
            const float x0 = std::min(v[0], v[8]), x1 = std::max(v[0], v[8]), y0 = std::min(v[1], v[9]), y1 = std::max(v[1], v[9]);
            fill(x + static_cast<int>(x0 * scale), y + static_cast<int>(y0 * scale), x + static_cast<int>(x1 * scale),
                 y + static_cast<int>(y1 * scale), c);
        }
    }
    bool save(const std::filesystem::path& file) const {
        // The stride is w_ * 3 because rows are packed; stb returns 0 on failure.
        return stbi_write_png(file.string().c_str(), w_, h_, 3, pixels_.data(), w_ * 3) != 0;
    }

private:
    int w_, h_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace

bool write_timeline_png(const std::filesystem::path& file, const std::vector<sim::TimelineMark>& marks, double span_seconds,
                        const std::string& title) {
    const auto& rows = sim::timeline_rows();
    constexpr int kLabel = 280, kPlot = 1200, kRowH = 34, kTop = 64;
    const int nrows = static_cast<int>(rows.size());
    const int plot_bottom = kTop + nrows * kRowH;
    Canvas canvas(kLabel + kPlot + 20, plot_bottom + 80);
    // At least one second, so that a session of zero length does not divide by zero in x_of.
    const double span = std::max(1.0, span_seconds);
    // Times off the axis land on its nearer end. With a span of 600 s, t = 150 gives 280 + 0.25 *
    // 1200 = 580.
    auto x_of = [&](double t) { return kLabel + static_cast<int>(std::clamp(t / span, 0.0, 1.0) * kPlot); };
    const Rgb ink{40, 40, 40}, grey{90, 90, 90};

    canvas.text(8, 8, title, ink);
    canvas.text(8, 34, "bar: full-screen ad on screen   tick: paid impression", grey);
    // Grid lines mark each whole minute, but above 20 minutes just each fifth one is numbered, to
    // keep the numbers apart.
    const int step = span <= 20 * 60 ? 1 : 5;
    for (int m = 0; m * 60.0 <= span; ++m) {
        const int x = x_of(m * 60.0);
        canvas.fill(x, kTop, x + 1, plot_bottom, {225, 225, 225});
        if (m % step == 0) canvas.text(x - 4, plot_bottom + 6, std::to_string(m), grey);
    }
    canvas.text(kLabel + kPlot / 2 - 150, plot_bottom + 34, "minutes into the session", grey);
    for (int r = 0; r < nrows; ++r) {
        const int y = kTop + r * kRowH;
        canvas.fill(kLabel, y + kRowH - 1, kLabel + kPlot, y + kRowH, {200, 200, 200});
        canvas.fill(8, y + 10, 22, y + 24, {rows[r].r, rows[r].g, rows[r].b});
        canvas.text(30, y + 10, rows[r].label, ink);
    }
    for (const sim::TimelineMark& m : marks) {
        const auto& row = rows[m.row];
        const int y = kTop + static_cast<int>(m.row) * kRowH;
        // A tick is three pixels wide and 22 high against 10 for a bar, so it still shows above
        // and below a bar it falls on.
        if (m.impression) {
            const int x = x_of(m.start);
            canvas.fill(x - 1, y + 6, x + 2, y + kRowH - 6, {row.r, row.g, row.b});
        } else {
            // Halfway to white: a channel of 0 becomes 127 and 255 becomes 254, so the sum still
            // fits a byte.
            const Rgb light{static_cast<std::uint8_t>(row.r / 2 + 127), static_cast<std::uint8_t>(row.g / 2 + 127),
                            static_cast<std::uint8_t>(row.b / 2 + 127)};
            // At least one pixel wide: over a two-hour span a pixel covers 6 s, and a shorter bar
            // could vanish.
            canvas.fill(x_of(m.start), y + 12, std::max(x_of(m.end), x_of(m.start) + 1), y + 22, light);
        }
    }
    return canvas.save(file);
}

}  // namespace brickyard
