/*
 * Builds a theme in code, without reading a theme folder; the fonts are just paths here, and
 * nothing opens them yet.
 */
#include "ui/theme.h"

Theme builtInTheme() {
    Theme theme;
    theme.name = "Quorvex (built-in)";
    theme.defaultFont = "sdmc:/config/quorvex/fonts/SpaceGrotesk-Regular.ttf";
    theme.defaultBoldFont = "sdmc:/config/quorvex/fonts/SpaceGrotesk-Bold.ttf";
    theme.titleFont = "sdmc:/config/quorvex/fonts/Unbounded-Bold.ttf";
    theme.author = "The Quorvex team";
    return theme;
}
