/*
 * Draws the modal text panel with SDL and holds the resources it needs between frames. openPanel
 * saves the renderer's draw colour and blend mode, opens the fonts and copies the screen;
 * drawPanel then paints a whole frame from a DialogView; closePanel frees the resources and puts
 * the saved colour and blend mode back. The text textures, the fonts and the sideways scroll live
 * in the TextInputPanel passed along, while dialogLayout gives fixed rectangles in logical
 * coordinates. Presenting the frame is left to the caller.
 */
#include "platform/text_input_panel.h"

#include <vector>

#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "platform/renderer.h"
#include "platform/system_font.h"
#include "platform/text_runs.h"

namespace platform {

namespace {

constexpr int kPanelWidth = 520;
constexpr int kPanelHeight = 210;
constexpr int kBorder = 3;
constexpr int kCaption = 29;  // title bar height, frame included
constexpr int kFontPixels = 16;

constexpr SDL_Color kText{244, 238, 255, 255};
constexpr SDL_Color kPanelFill{36, 28, 66, 255};
constexpr SDL_Color kTitleFill{22, 15, 44, 255};
constexpr SDL_Color kEditFill{14, 10, 30, 255};
constexpr SDL_Color kAccent{150, 90, 220, 255};
constexpr SDL_Color kQuiet{90, 80, 120, 255};
constexpr SDL_Color kButtonFill{58, 44, 98, 255};
constexpr SDL_Color kButtonHover{84, 62, 140, 255};
constexpr SDL_Color kCloseHover{220, 60, 70, 255};

// Opacity comes from the alpha argument; the colour's own alpha is not used.
void setColour(SDL_Renderer* renderer, SDL_Color colour, uint8_t alpha = 255) {
    SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, alpha);
}

void fillRect(SDL_Renderer* renderer, const SDL_Rect& rect, SDL_Color colour) {
    setColour(renderer, colour);
    SDL_RenderFillRect(renderer, &rect);
}

void outline(SDL_Renderer* renderer, const SDL_Rect& rect, SDL_Color colour) {
    setColour(renderer, colour);
    SDL_RenderDrawRect(renderer, &rect);
}

// The right and bottom edges are outside: x = 10 with w = 5 covers 10 to 14, so rectangles that
// touch never both claim a point.
bool inside(const SDL_Rect& rect, int x, int y) {
    return rect.x <= x && x < rect.x + rect.w && rect.y <= y && y < rect.y + rect.h;
}

void releaseText(TextTexture& text) {
    if (text.texture != nullptr) SDL_DestroyTexture(text.texture);
    text = TextTexture{};
}

// Renders the text again only when it changed.
void prepareText(TextInputPanel& panel, TextTexture& cached, const std::string& text) {
    // The text alone is the key, as the colour and font don't vary. Without a texture the check
    // fails, so text that could not be rendered is tried again at the next frame.
    if (cached.texture != nullptr && cached.text == text) return;
    releaseText(cached);
    cached.text = text;
    if (text.empty()) return;
    SDL_Surface* surface = renderRuns(panel.font, panel.fallbacks, text, kText);
    if (surface == nullptr) return;
    cached.texture = SDL_CreateTextureFromSurface(panel.renderer, surface);
    cached.w = surface->w;
    cached.h = surface->h;
    SDL_FreeSurface(surface);
}

void drawText(TextInputPanel& panel, const TextTexture& text, int x, int y) {
    if (text.texture == nullptr) return;
    const SDL_Rect target{x, y, text.w, text.h};
    SDL_RenderCopy(panel.renderer, text.texture, nullptr, &target);
}

void drawCentred(TextInputPanel& panel, const TextTexture& text, const SDL_Rect& rect) {
    drawText(panel, text, rect.x + (rect.w - text.w) / 2, rect.y + (rect.h - text.h) / 2);
}

int textWidth(const TextInputPanel& panel, const std::string& text) {
    return text.empty() ? 0 : runsWidth(panel.font, panel.fallbacks, text);
}

TTF_Font* openFont() {
    // The qualified name reaches the two-argument function; the one defined here hides it from a
    // plain call.
    if (TTF_Font* font = platform::openFont(kRegularFontFile, kFontPixels)) return font;
    return platform::openFont(kSystemFontFallback, kFontPixels);
}

// A copy of what the frame loop showed last, so the panel sits over the screen and not over
// black. Read at the output's own size, outside the logical scaling.
SDL_Texture* copyScreen(SDL_Renderer* renderer) {
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0 || width <= 0 || height <= 0) {
        return nullptr;
    }
    int logicalWidth = 0, logicalHeight = 0;
    SDL_RenderGetLogicalSize(renderer, &logicalWidth, &logicalHeight);
    // A logical size of 0 x 0 switches the scaling off, so the read covers the whole output. The
    // old size is put back below on success and failure alike, since later drawing relies on it.
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    SDL_Texture* texture = nullptr;
    // The pitch is width * 4 because each ARGB8888 pixel takes four bytes, the size of one
    // uint32_t in the buffer.
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                             width * 4) == 0) {
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                    width, height);
        if (texture != nullptr) SDL_UpdateTexture(texture, nullptr, pixels.data(), width * 4);
    }
    SDL_RenderSetLogicalSize(renderer, logicalWidth, logicalHeight);
    return texture;
}

// Works without the logical scaling so that the copy lands pixel for pixel and the dimming also
// covers any bars around the logical area. With no copy, the background is plain black.
void drawBehind(TextInputPanel& panel) {
    SDL_Renderer* renderer = panel.renderer;
    int logicalWidth = 0, logicalHeight = 0;
    SDL_RenderGetLogicalSize(renderer, &logicalWidth, &logicalHeight);
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (panel.behind != nullptr) SDL_RenderCopy(renderer, panel.behind, nullptr, nullptr);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    // Black at alpha 150 of 255 leaves about 41 percent of the picture: a channel of 200 becomes
    // about 82. This needs the blend mode set just above; without it the fill would be solid
    // black.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 150);
    SDL_RenderFillRect(renderer, nullptr);
    SDL_RenderSetLogicalSize(renderer, logicalWidth, logicalHeight);
}

void drawCloseBox(SDL_Renderer* renderer, const SDL_Rect& box, bool hovered) {
    if (hovered) fillRect(renderer, box, kCloseHover);
    setColour(renderer, kText);
    const int cx = box.x + box.w / 2, cy = box.y + box.h / 2;
    // Each diagonal is drawn twice, one pixel apart, to make the cross thicker.
    for (int i = -1; i <= 0; ++i) {
        SDL_RenderDrawLine(renderer, cx - 5 + i, cy - 5, cx + 5 + i, cy + 5);
        SDL_RenderDrawLine(renderer, cx + 5 + i, cy - 5, cx - 5 + i, cy + 5);
    }
}

void drawButton(TextInputPanel& panel, const SDL_Rect& rect, const TextTexture& text, bool focused,
                bool isDefault, bool hovered) {
    fillRect(panel.renderer, rect, hovered ? kButtonHover : kButtonFill);
    outline(panel.renderer, rect, isDefault || focused ? kAccent : kQuiet);
    if (focused) {
        const SDL_Rect ring{rect.x + 3, rect.y + 3, rect.w - 6, rect.h - 6};
        outline(panel.renderer, ring, kText);
    }
    drawCentred(panel, text, rect);
}

void drawEdit(TextInputPanel& panel, const DialogView& view, const SDL_Rect& edit) {
    SDL_Renderer* renderer = panel.renderer;
    const bool focused = view.focus == DialogFocus::Edit;
    fillRect(renderer, edit, kEditFill);
    outline(renderer, edit, focused ? kAccent : kQuiet);
    const SDL_Rect inner{edit.x + 6, edit.y + 2, edit.w - 12, edit.h - 4};

    prepareText(panel, panel.shown, view.shown);
    // The caret's place is the width of the text before it. With inner.w at 462, a caret at 500
    // and no scroll, 500 exceeds 460, so scrollX becomes 40 and the caret is drawn 460 pixels into
    // the box, just inside its right edge.
    const int caretX = textWidth(panel, view.beforeCursor);
    // Scroll sideways so the caret stays in view.
    if (caretX - panel.scrollX > inner.w - 2) panel.scrollX = caretX - inner.w + 2;
    // The opposite case, a caret moved left of the visible part: at 30 with scrollX 40, scrollX
    // drops to 30 and the caret sits at the left edge.
    if (caretX < panel.scrollX) panel.scrollX = caretX;
    // Text that fits is pinned to the left, which also undoes a scroll left over from longer text.
    if (panel.shown.w <= inner.w) panel.scrollX = 0;

    // Scrolled text starts left of the box and may end right of it; the clip keeps the text,
    // selection and caret off the border and the panel.
    SDL_RenderSetClipRect(renderer, &inner);
    const int textY = edit.y + (edit.h - TTF_FontHeight(panel.font)) / 2;
    if (view.selected) {
        const SDL_Rect selection{inner.x - panel.scrollX, textY, panel.shown.w,
                                 TTF_FontHeight(panel.font)};
        // Filled before the text is drawn, so the letters stay visible on top.
        fillRect(renderer, selection, kAccent);
    }
    drawText(panel, panel.shown, inner.x - panel.scrollX, textY);
    if (focused && view.caretOn) {
        setColour(renderer, kText);
        const int x = inner.x + caretX - panel.scrollX;
        SDL_RenderDrawLine(renderer, x, textY + 1, x, textY + TTF_FontHeight(panel.font) - 2);
    }
    SDL_RenderSetClipRect(renderer, nullptr);
}

}  // namespace

// Centres the panel at x = (1280 - 520) / 2 = 380 and y = (720 - 210) / 2 = 255, then places the
// label, edit line and buttons from the client corner at 383, 284. OK therefore starts at 663,
// 388. The close box lies inside the title bar, so a hit test has to try it before the title.
DialogLayout dialogLayout() {
    DialogLayout layout;
    const int x = (kLogicalWidth - kPanelWidth) / 2;
    const int y = (kLogicalHeight - kPanelHeight) / 2;
    const int clientX = x + kBorder;
    const int clientY = y + kCaption;
    layout.panel = SDL_Rect{x, y, kPanelWidth, kPanelHeight};
    layout.title =
        SDL_Rect{x + kBorder, y + kBorder, kPanelWidth - 2 * kBorder, kCaption - kBorder};
    layout.closeBox = SDL_Rect{x + kPanelWidth - kBorder - 40, y + kBorder, 40, kCaption - kBorder};
    layout.label = SDL_Rect{clientX + 20, clientY + 16, 480, 24};
    layout.edit = SDL_Rect{clientX + 20, clientY + 48, 474, 30};
    layout.ok = SDL_Rect{clientX + 280, clientY + 104, 100, 34};
    layout.cancel = SDL_Rect{clientX + 390, clientY + 104, 100, 34};
    return layout;
}

// On false the panel may already hold a started TTF library, so it still has to go through
// closePanel, which releases just what was reached.
bool openPanel(TextInputPanel& panel, SDL_Renderer* renderer) {
    panel.renderer = renderer;
    // Saved before the first change, as closePanel writes these values back.
    SDL_GetRenderDrawColor(renderer, &panel.r, &panel.g, &panel.b, &panel.a);
    SDL_GetRenderDrawBlendMode(renderer, &panel.blend);
    // Back to the default target, so that copyScreen reads the window's picture and not some
    // texture.
    SDL_SetRenderTarget(renderer, nullptr);
    if (TTF_Init() != 0) return false;
    panel.ttfStarted = true;
    panel.font = openFont();
    if (panel.font == nullptr) return false;
    for (const FontData& fallback : fallbackFonts()) {
        // The stream reads the font's bytes in place, without a copy. They outlive the font
        // because fallbackFonts keeps them for the whole process.
        SDL_RWops* stream = SDL_RWFromConstMem(fallback.data, static_cast<int>(fallback.size));
        // The argument 1 hands the stream to SDL_ttf, which closes it with the font, or at once if
        // opening fails. A fallback that won't open is simply left out.
        TTF_Font* font = stream != nullptr ? TTF_OpenFontRW(stream, 1, kFontPixels) : nullptr;
        if (font != nullptr) panel.fallbacks.push_back(font);
    }
    panel.behind = copyScreen(renderer);
    return true;
}

// The bullet is used only if the main font has its glyph; otherwise, or with no font open, the
// mask is an asterisk.
char32_t passwordMask(const TextInputPanel& panel) {
    constexpr char32_t kBullet = 0x2022;
    if (panel.font != nullptr && TTF_GlyphIsProvided32(panel.font, kBullet)) return kBullet;
    return '*';
}

void drawPanel(TextInputPanel& panel, const DialogView& view) {
    SDL_Renderer* renderer = panel.renderer;
    SDL_SetRenderTarget(renderer, nullptr);
    drawBehind(panel);
    const DialogLayout layout = dialogLayout();
    // drawBehind leaves blending on; the panel's own fills are opaque and replace what is under
    // them.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    fillRect(renderer, layout.panel, kPanelFill);
    outline(renderer, layout.panel, kAccent);
    fillRect(renderer, layout.title, kTitleFill);

    // The textures must be ready before the drawing below, which centres each text by its measured
    // size.
    prepareText(panel, panel.title, view.title);
    prepareText(panel, panel.guide, view.guide);
    prepareText(panel, panel.ok, "OK");
    prepareText(panel, panel.cancel, "Cancel");

    const SDL_Rect& title = layout.title;
    drawText(panel, panel.title, title.x + 10, title.y + (title.h - panel.title.h) / 2);
    drawCloseBox(renderer, layout.closeBox, inside(layout.closeBox, view.mouseX, view.mouseY));
    const SDL_Rect& label = layout.label;
    // A guide wider than the 480-pixel label is cut off there instead of running across the panel.
    SDL_RenderSetClipRect(renderer, &label);
    drawText(panel, panel.guide, label.x, label.y + (label.h - panel.guide.h) / 2);
    SDL_RenderSetClipRect(renderer, nullptr);

    drawEdit(panel, view, layout.edit);
    // OK keeps the accent outline while the edit line has the focus, marking it as the default
    // button; only focus on Cancel takes it away. The inner ring appears just on a focused button.
    drawButton(panel, layout.ok, panel.ok, view.focus == DialogFocus::Ok,
               view.focus != DialogFocus::Cancel, inside(layout.ok, view.mouseX, view.mouseY));
    drawButton(panel, layout.cancel, panel.cancel, view.focus == DialogFocus::Cancel,
               view.focus == DialogFocus::Cancel, inside(layout.cancel, view.mouseX, view.mouseY));
}

// Fonts are closed before TTF_Quit, which must come after the last use of the library. Pointers
// and the flag are cleared on the way, so a second call frees nothing twice, and a panel that was
// only partly opened is handled too.
void closePanel(TextInputPanel& panel) {
    for (TextTexture* text : {&panel.title, &panel.guide, &panel.ok, &panel.cancel, &panel.shown}) {
        releaseText(*text);
    }
    if (panel.behind != nullptr) SDL_DestroyTexture(panel.behind);
    panel.behind = nullptr;
    if (panel.font != nullptr) TTF_CloseFont(panel.font);
    panel.font = nullptr;
    for (TTF_Font* font : panel.fallbacks) TTF_CloseFont(font);
    panel.fallbacks.clear();
    if (panel.ttfStarted) TTF_Quit();
    panel.ttfStarted = false;
    // The renderer is null when the panel was never opened, and then there is no saved state to
    // put back.
    if (panel.renderer != nullptr) {
        SDL_SetRenderDrawColor(panel.renderer, panel.r, panel.g, panel.b, panel.a);
        SDL_SetRenderDrawBlendMode(panel.renderer, panel.blend);
    }
}

}  // namespace platform
