// Draws a laid-out UI frame: images (colour or picture, tint, fill), texts, the looks of
// buttons and sliders. Main thread, context current.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "render/gl_program.h"
#include "render/picture_cache.h"
#include "render/text_cache.h"
#include "render/ui_layout.h"
#include "render/ui_pointer.h"

namespace render {

struct UiDrawStats {
    int draw_calls = 0;
    int texts = 0;
};

class UiRenderer {
public:
    UiRenderer(std::filesystem::path assets_dir, std::filesystem::path font_file);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Draws over whatever the framebuffer holds, in the frame's order.
    UiDrawStats draw(const UiFrame& frame, const UiPointer& pointer, int width, int height);
    // A block of lines (split at line breaks) in white on a dark panel, the text's top left
    // corner `left` and `top` pixels from the window's; for the debug overlay, over the rest.
    void draw_text_panel(const std::string& text, int pixel_size, int left, int top, int width, int height);
    // The size in pixels of the panel draw_text_panel draws for this text (its lines and margin).
    engine::Vector2 text_panel_size(const std::string& text, int pixel_size);

    // The keyboard and gamepad focus: a bright frame around `rect` (window pixels), over the rest.
    void draw_focus_frame(const PixelRect& rect, int width, int height);

private:
    // The UI's GL state over the whole window: no depth or culling, alpha blending, its program,
    // vertex array and first texture unit.
    void begin_pass(int width, int height);
    void quad(const PixelRect& rect, engine::Color color, const GlTexture* texture, int fill_method, float fill);
    void draw_image(const UiItem& item, const UiPointer& pointer);
    void draw_text(const UiItem& item);
    void draw_slider(const UiItem& item);

    PictureCache pictures_;
    TextCache texts_;
    std::unique_ptr<GlProgram> program_;
    GLuint vao_ = 0, vbo_ = 0;
    GLint u_rect_ = -1, u_viewport_ = -1, u_color_ = -1, u_textured_ = -1, u_fill_method_ = -1, u_fill_ = -1, u_linear_ = -1, u_offset_ = -1;
    UiDrawStats stats_;
};

// A button's image colour in a look: lighter when hovered, darker when pressed, faded when disabled.
engine::Color apply_look(engine::Color color, ButtonLook look);

}  // namespace render
