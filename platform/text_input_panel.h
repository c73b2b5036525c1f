#pragma once
// Layout and drawing of the text-input panel, centred on the 1280 x 720 logical screen.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class DialogFocus { Edit, Ok, Cancel };

// Logical rectangles of the panel and its parts.
struct DialogLayout {
    SDL_Rect panel, title, closeBox, label, edit, ok, cancel;
};
DialogLayout dialogLayout();

// What one frame shows.
struct DialogView {
    std::string title;
    std::string guide;
    std::string shown;         // the edit line's text as drawn (masked for a password)
    std::string beforeCursor;  // the drawn text up to the caret
    bool selected = false;     // all of the text is selected
    DialogFocus focus = DialogFocus::Edit;
    bool caretOn = true;
    int mouseX = -1, mouseY = -1;
};

struct TextTexture {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    std::string text;
};

// The panel's resources for the length of one dialog.
struct TextInputPanel {
    SDL_Renderer* renderer = nullptr;
    TTF_Font* font = nullptr;
    std::vector<TTF_Font*> fallbacks;  // what the font lacks is drawn and measured with these
    bool ttfStarted = false;
    SDL_Texture* behind = nullptr;  // the frame that was on screen when the panel opened
    TextTexture title, guide, ok, cancel, shown;
    int scrollX = 0;
    // The renderer's drawing state, given back at the close.
    uint8_t r = 0, g = 0, b = 0, a = 0;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
};

// Opens the font (the data folder's, else the system's) and keeps a copy of the screen;
// false when no font can be opened.
bool openPanel(TextInputPanel& panel, SDL_Renderer* renderer);
void drawPanel(TextInputPanel& panel, const DialogView& view);
void closePanel(TextInputPanel& panel);
// The character that stands for each typed one in a password.
char32_t passwordMask(const TextInputPanel& panel);

}  // namespace platform
