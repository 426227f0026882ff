/*
 * Paints the UI as a run of tinted, optionally textured quads, all made from one unit square and
 * one shader program. Each public drawing call goes through begin_pass for the GL state, then sets
 * the affine map, then calls quad, which relies on both. draw walks the frame's items in order, so
 * later items cover earlier ones, and takes button looks from the pointer. Coordinates are window
 * pixels with the origin at the bottom left.
 */
#include "render/ui_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/object.h"
#include "platform/engine/ui.h"
#include "render/gl_check.h"

namespace render {

using engine::Color;
using engine::TextAlignment;

namespace {

// The unit corner is stretched to u_rect, mapped by the affine transform in pixels, then brought
// to clip space: x = 200 in an 800 wide viewport becomes -0.5. v_local is taken before the
// transform, so pictures and fills turn with their quad.
constexpr const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 a_corner;
uniform vec4 u_rect;
uniform vec2 u_viewport;
uniform vec4 u_linear;   // affine map of the quad: columns (x, y) and (z, w) ...
uniform vec2 u_offset;   // ... then this translation
out vec2 v_local;
void main() {
    v_local = a_corner;
    vec2 q = u_rect.xy + a_corner * u_rect.zw;
    vec2 p = vec2(u_linear.x * q.x + u_linear.z * q.y, u_linear.y * q.x + u_linear.w * q.y) + u_offset;
    gl_Position = vec4(p / u_viewport * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Fill: 0 horizontal from the left, 1 vertical from the bottom, 2 radial clockwise from the
// top, -1 none. Pictures have their top row first, hence the flipped v.
constexpr const char* kFragment = R"(#version 330 core
in vec2 v_local;
uniform vec4 u_color;
uniform sampler2D u_texture;
uniform int u_textured;
uniform int u_fill_method;
uniform float u_fill;
out vec4 frag;
void main() {
    if (u_fill_method == 0 && v_local.x > u_fill) discard;
    if (u_fill_method == 1 && v_local.y > u_fill) discard;
    if (u_fill_method == 2) {
        vec2 d = v_local - 0.5;
        float a = atan(d.x, d.y);
        if ((a < 0.0 ? a + 6.2831853 : a) / 6.2831853 > u_fill) discard;
    }
    vec4 c = u_color;
    if (u_textured == 1) c *= texture(u_texture, vec2(v_local.x, 1.0 - v_local.y));
    frag = c;
}
)";

TextHAlign horizontal(TextAlignment a) {
    switch (a) {
        case TextAlignment::UpperLeft: case TextAlignment::MiddleLeft: case TextAlignment::LowerLeft: return TextHAlign::Left;
        case TextAlignment::UpperRight: case TextAlignment::MiddleRight: case TextAlignment::LowerRight: return TextHAlign::Right;
        default: return TextHAlign::Center;
    }
}

// 0 upper, 1 middle, 2 lower.
int vertical(TextAlignment a) { return static_cast<int>(a) / 3; }

}  // namespace

Color apply_look(Color c, ButtonLook look) {
    switch (look) {
        // A quarter of the way to white: a channel of 0.6 becomes 0.7. Alpha is kept, so a
        // transparent image stays so.
        case ButtonLook::Hovered: return {c.r + (1 - c.r) * 0.25f, c.g + (1 - c.g) * 0.25f, c.b + (1 - c.b) * 0.25f, c.a};
        case ButtonLook::Pressed: return {c.r * 0.7f, c.g * 0.7f, c.b * 0.7f, c.a};
        case ButtonLook::Disabled: return {c.r * 0.6f, c.g * 0.6f, c.b * 0.6f, c.a * 0.6f};
        case ButtonLook::Normal: break;
    }
    return c;
}

UiRenderer::UiRenderer(std::filesystem::path assets_dir, std::filesystem::path font_file)
    : pictures_(std::move(assets_dir)), texts_(std::move(font_file)) {
    program_ = std::make_unique<GlProgram>("ui", kVertex, kFragment);
    u_rect_ = program_->uniform("u_rect");
    u_viewport_ = program_->uniform("u_viewport");
    u_color_ = program_->uniform("u_color");
    u_textured_ = program_->uniform("u_textured");
    u_fill_method_ = program_->uniform("u_fill_method");
    u_fill_ = program_->uniform("u_fill");
    u_linear_ = program_->uniform("u_linear");
    u_offset_ = program_->uniform("u_offset");
    // Two triangles of the unit square, never rewritten; u_rect gives each quad its place and
    // size.
    const float corners[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    BY_GL(glGenVertexArrays(1, &vao_));
    BY_GL(glGenBuffers(1, &vbo_));
    BY_GL(glBindVertexArray(vao_));
    BY_GL(glBindBuffer(GL_ARRAY_BUFFER, vbo_));
    BY_GL(glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW));
    BY_GL(glEnableVertexAttribArray(0));
    // The vertex array records this buffer with the attribute, so begin_pass needs to bind only
    // the array.
    BY_GL(glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr));
    BY_GL(glBindVertexArray(0));
}

UiRenderer::~UiRenderer() {
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
}

// The depth, culling and blend settings are not put back afterwards; a pass that needs others has
// to set them itself.
void UiRenderer::begin_pass(int width, int height) {
    BY_GL(glViewport(0, 0, width, height));
    BY_GL(glDisable(GL_DEPTH_TEST));
    BY_GL(glDisable(GL_CULL_FACE));
    BY_GL(glEnable(GL_BLEND));
    BY_GL(glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
    BY_GL(glUseProgram(program_->id()));
    BY_GL(glUniform2f(u_viewport_, float(width), float(height)));
    BY_GL(glActiveTexture(GL_TEXTURE0));
    BY_GL(glBindVertexArray(vao_));
}

UiDrawStats UiRenderer::draw(const UiFrame& frame, const UiPointer& pointer, int width, int height) {
    // Only draw resets the counts. It returns a copy, so quads of a text panel or focus frame
    // drawn later are not in the result.
    stats_ = {};
    begin_pass(width, height);
    for (const UiItem& item : frame.items) {
        const engine::Affine2& m = item.transform;
        // Set once per item, since a slider's several quads share the transform.
        BY_GL(glUniform4f(u_linear_, m.a, m.b, m.c, m.d));
        BY_GL(glUniform2f(u_offset_, m.tx, m.ty));
        switch (item.kind) {
            case UiItemKind::Image: draw_image(item, pointer); break;
            case UiItemKind::Text: draw_text(item); break;
            case UiItemKind::Slider: draw_slider(item); break;
        }
    }
    BY_GL(glBindVertexArray(0));
    texts_.end_frame();
    return stats_;
}

engine::Vector2 UiRenderer::text_panel_size(const std::string& text, int pixel_size) {
    const auto [w, h] = texts_.measure(text, pixel_size, 0);
    // The same margin as in draw_text_panel; change both together. At size 16 a text of 100 by 20
    // needs a panel of 116 by 36.
    const float pad = float(pixel_size) * 0.5f;
    return {float(w) + 2 * pad, float(h) + 2 * pad};
}

void UiRenderer::draw_text_panel(const std::string& text, int pixel_size, int left, int top, int width, int height) {
    const GlTexture* t = texts_.get(text, pixel_size, 0, TextHAlign::Left);
    if (!t) return;
    begin_pass(width, height);
    // The identity map: the uniforms would otherwise still hold the transform of the last item
    // drawn.
    BY_GL(glUniform4f(u_linear_, 1, 0, 0, 1));
    BY_GL(glUniform2f(u_offset_, 0, 0));
    const float pad = float(pixel_size) * 0.5f;
    // `top` counts down from the window's top while quads count up from the bottom: with height
    // 600, top 10 and a text 40 high, y is 550.
    const float x = float(left), y = float(height - top) - float(t->height);
    quad({x - pad, y - pad, float(t->width) + 2 * pad, float(t->height) + 2 * pad}, {0, 0, 0, 0.62f}, nullptr, -1, 1);
    quad({x, y, float(t->width), float(t->height)}, {1, 1, 1, 1}, t, -1, 1);
    BY_GL(glBindVertexArray(0));
}

// The frame is a 1080 pixel high window's 6 pixels thick, and never under 3. The bottom and top
// strips include the corners, so the side strips span only the control's height.
void UiRenderer::draw_focus_frame(const PixelRect& rect, int width, int height) {
    begin_pass(width, height);
    BY_GL(glUniform4f(u_linear_, 1, 0, 0, 1));
    BY_GL(glUniform2f(u_offset_, 0, 0));
    // Outside the control, so its own look (and label) stays as it is; thicker on big windows.
    const float t = std::max(3.0f, float(height) / 180);
    const Color colour{1.0f, 0.84f, 0.2f, 1};
    quad({rect.x - t, rect.y - t, rect.w + 2 * t, t}, colour, nullptr, -1, 1);
    quad({rect.x - t, rect.y + rect.h, rect.w + 2 * t, t}, colour, nullptr, -1, 1);
    quad({rect.x - t, rect.y, t, rect.h}, colour, nullptr, -1, 1);
    quad({rect.x + rect.w, rect.y, t, rect.h}, colour, nullptr, -1, 1);
    BY_GL(glBindVertexArray(0));
}

void UiRenderer::quad(const PixelRect& rect, Color color, const GlTexture* texture, int fill_method, float fill) {
    // Nothing to see, so no draw call is spent or counted, as for the filled part of a slider at
    // its minimum.
    if (color.a <= 0 || rect.w <= 0 || rect.h <= 0) return;
    BY_GL(glUniform4f(u_rect_, rect.x, rect.y, rect.w, rect.h));
    BY_GL(glUniform4f(u_color_, color.r, color.g, color.b, color.a));
    BY_GL(glUniform1i(u_textured_, texture ? 1 : 0));
    // u_texture is not set here: GL starts samplers at unit 0, the one begin_pass makes active.
    if (texture) BY_GL(glBindTexture(GL_TEXTURE_2D, texture->id));
    BY_GL(glUniform1i(u_fill_method_, fill_method));
    BY_GL(glUniform1f(u_fill_, fill));
    BY_GL(glDrawArrays(GL_TRIANGLES, 0, 6));
    ++stats_.draw_calls;
}

void UiRenderer::draw_image(const UiItem& item, const UiPointer& pointer) {
    auto* image = item.object->get_component<engine::Image>();
    Color color = image->color;
    // A Button component that is not enabled leaves the image its own colour; one that is enabled
    // but not interactable gets the Disabled look.
    if (auto* button = item.object->get_component<engine::Button>(); button && button->enabled())
        color = apply_look(color, pointer.look_of(*button));
    const GlTexture* picture = image->sprite.empty() ? nullptr : pictures_.get(image->sprite);
    float fill = std::clamp(image->fillAmount, 0.0f, 1.0f);
    // The shader compares these numbers, so the order of the fillMethod enum has to match its 0, 1
    // and 2. A full image passes -1 and skips the tests; a horizontal fill of 0.25 keeps the left
    // quarter.
    int method = fill >= 1 ? -1 : static_cast<int>(image->fillMethod);
    quad(item.rect, color, picture, method, fill);
}

void UiRenderer::draw_text(const UiItem& item) {
    auto* text = item.object->get_component<engine::Text>();
    // Text is requested at its final pixel size: font size 20 at 1.5 pixels per unit asks for 30.
    int size = static_cast<int>(std::lround(text->fontSize * item.scale));
    // 0 stands for no wrapping, so a rect under a pixel wide is raised to 1 to keep wrapping on.
    int wrap = text->wrap ? std::max(1, static_cast<int>(item.rect.w)) : 0;
    TextHAlign h = horizontal(text->alignment);
    const GlTexture* t = texts_.get(text->text, size, wrap, h);
    if (!t) return;
    // A centred text wider than its rect hangs over equally on both sides; nothing clips it here.
    float x = h == TextHAlign::Left ? item.rect.x
            : h == TextHAlign::Right ? item.rect.x + item.rect.w - float(t->width)
                                     : item.rect.x + (item.rect.w - float(t->width)) / 2;
    // Relies on TextAlignment listing upper, middle and lower in threes. y grows upwards, so upper
    // text hangs from the rect's top edge.
    int v = vertical(text->alignment);
    float y = v == 0 ? item.rect.y + item.rect.h - float(t->height)
            : v == 2 ? item.rect.y
                     : item.rect.y + (item.rect.h - float(t->height)) / 2;
    // Whole pixels keep glyphs sharp.
    quad({std::round(x), std::round(y), float(t->width), float(t->height)}, text->color, t, -1, 1);
    ++stats_.texts;
}

void UiRenderer::draw_slider(const UiItem& item) {
    auto* slider = item.object->get_component<engine::Slider>();
    const PixelRect& r = item.rect;
    float alpha = slider->interactable ? 1.0f : 0.5f;
    // An Image on the same object takes the place of this dark track.
    if (!item.object->get_component<engine::Image>()) quad(r, {0.15f, 0.16f, 0.19f, alpha}, nullptr, -1, 1);
    float span = slider->maxValue - slider->minValue;
    // A zero range would divide by zero, so it shows as empty. A reversed range still works: 5
    // between min 10 and max 0 gives -5 / -10 = 0.5.
    float t = span != 0 ? std::clamp((slider->value - slider->minValue) / span, 0.0f, 1.0f) : 0.0f;
    quad({r.x, r.y, r.w * t, r.h}, {0.35f, 0.75f, 0.4f, alpha}, nullptr, -1, 1);
    float handle = std::min(r.h, r.w);
    // Drawn last, over the end of the fill and centred on it, so at either end half the handle
    // reaches past the rect: 10 pixels for a slider 200 by 20.
    quad({r.x + r.w * t - handle / 2, r.y, handle, r.h}, {0.95f, 0.95f, 0.95f, alpha}, nullptr, -1, 1);
}

}  // namespace render
