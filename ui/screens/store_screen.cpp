// The Store screen: the catalog's emulators on the left with their state, the selected one's
// details on the right.
#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file_error_words.h"
#include "platform/path_mapping.h"
#include "platform/platform_names.h"
#include "ui/drawing/button_hint.h"
#include "ui/drawing/colours.h"
#include "ui/screens/store_parts.h"
#include "ui/session/app.h"
#include "ui/session/overlays.h"
#include "ui/session/progress_lines.h"
#include "ui/session/toast.h"

namespace ui {

namespace {

// The code-hosting site that the github modules' repositories live on.
constexpr const char* kCodeHost = "github.com";
constexpr int kRowHeight = 66;
// The first row's top, and the height of the selected row's box, which holds the name and the
// systems' line below it.
constexpr int kListTop = 104;
constexpr int kRowBoxHeight = 64;
constexpr int kRowTextX = 52;
// The room between a row's texts and its badge.
constexpr int kBadgeGap = 12;
constexpr int kDetailsX = 768;
constexpr int kDetailsWrap = 452;
// The tops of the details' texts; each ends where the next begins, the last above the
// panel's bottom edge (624).
constexpr int kNameY = 126;
constexpr int kSystemsY = 184;
constexpr int kDescY = 228;
constexpr int kSourceY = 394;
constexpr int kLicenseY = 430;
constexpr int kInstallsY = 466;
constexpr int kVersionY = 544;
constexpr int kDetailsBottom = 608;
// The "..." under a full page of rows.
constexpr int kMoreBelowY = 622;

}  // namespace

std::string storeSourceLine(const store::StoreModule& module) {
    if (module.kind == "github") return std::string("From ") + kCodeHost + "/" + module.source;
    if (module.kind == "url") return "From " + downloadHost(module.source);
    return std::string("From libretro's official ") + platform::kSystemName + " builds";
}

std::string missingCatalogLine(int catalogWriteError, const std::string& catalogFailure) {
    // The last refresh is the newer news: a write error stays from the one that brought a catalog.
    if (!catalogFailure.empty())
        return "Couldn't get the list of emulators: " + catalogFailure + ".";
    if (catalogWriteError != 0) {
        return "It couldn't be saved: " +
               platform::fileErrorWords(catalogWriteError, "store-pc.ini") + ".";
    }
    return "Connect to the internet and open the Store again to get the list of emulators.";
}

std::string downloadHost(const std::string& address) {
    const std::string scheme = "https://";
    // The catalog allows only https addresses here; anything else is shown as it stands.
    if (address.compare(0, scheme.size(), scheme) != 0 || address.size() == scheme.size()) {
        return address;
    }
    return address.substr(scheme.size(), address.find('/', scheme.size()) - scheme.size());
}

void clampStoreView(int32_t& selection, int32_t& scroll, int count) {
    selection = std::clamp(selection, 0, std::max(count - 1, 0));
    if (selection < scroll) scroll = selection;
    if (selection > scroll + kStoreRows - 1) scroll = selection - (kStoreRows - 1);
}

int storeListFloor(App& app) {
    int floor = std::min(kHintRowTop, progressBottomLine(app));
    if (toastVisible(app, SDL_GetTicks()) && topOverlay(app) == Overlay::None) {
        floor = std::min(floor, baseScreenToastTop(app));
    }
    return floor;
}

void App::drawStore() {
    const int n = static_cast<int>(store.modules.size());
    drawHeader(std::to_string(n) + " emulators  \xC2\xB7  downloaded from their official sources",
               "Store", false);
    if (n == 0) {
        drawText(1, "The Store catalog is missing", 640, 320, theme.text, 1);
        drawText(0, missingCatalogLine(store.catalogWriteError.load(), store.catalogFailure()), 640,
                 365, theme.textDim, 1);
        drawButtonHints({buttonHint(kGlyphB, "Back")});
        return;
    }
    clampStoreView(storeSelection, storeScroll, n);

    // The page ends above the progress lines standing above the hint row and above the toast
    // over the hint row: where its last row, or the "..." under it that says that more rows
    // follow, would reach them, it shows a row less, and the "..." moves up with it. The page
    // keeps the selection on it.
    const int floor = storeListFloor(*this);
    const int dotsHeight = textBoxHeight(0, "...", kDetailsX, 1);
    const auto firstOf = [&](int rows) {
        return std::max(storeScroll, storeSelection - (rows - 1));
    };
    const auto pageBottom = [&](int rows) {
        const int first = firstOf(rows);
        const int shown = std::min(n, first + rows) - first;
        const int bottom = kListTop + kRowHeight * (shown - 1) + kRowBoxHeight;
        if (first + rows >= n) return bottom;
        return std::max(bottom, kMoreBelowY - kRowHeight * (kStoreRows - rows) + dotsHeight);
    };
    int rows = kStoreRows;
    while (rows > 1 && pageBottom(rows) > floor) --rows;
    const int first = firstOf(rows);
    const int last = std::min(n, first + rows);
    for (int index = first; index < last; ++index) {
        const store::StoreModule& module = store.modules[index];
        const int dy = kRowHeight * (index - first);
        const bool selected = index == storeSelection;
        const int top = kListTop + dy;
        if (selected) fillRoundRect(32, top, 680, kRowBoxHeight, 12, withAlpha(theme.accent, 50));
        const StoreBadge badge = storeBadge(store.hasUpdate(module), store.isInstalled(module));
        const std::string text = storeBadgeLabel(badge);
        const int w = textWidth(0, text) + 28;
        // Both lines end clear of the badge.
        const int lineWidth = 700 - w - kBadgeGap - kRowTextX;
        drawTextBox(1, module.name, kRowTextX, top + 4, lineWidth, 0,
                    selected ? theme.text : theme.textDim);
        // The systems' line ends where the selected row's box ends, its descenders inside it.
        const int systemsTop = top + kRowBoxHeight - textBoxHeight(0, module.systems, lineWidth, 1);
        drawTextBox(0, module.systems, kRowTextX, systemsTop, lineWidth, 0, theme.textDim);

        uint32_t box = withAlpha(theme.text, 25);
        uint32_t label = theme.text;
        if (badge == StoreBadge::Update) {
            box = theme.accent;
            label = packedColour(14, 8, 24);
        } else if (badge == StoreBadge::Installed) {
            box = withAlpha(theme.accent, 40);
            label = theme.accent;
        }
        fillRoundRect(static_cast<float>(700 - w), static_cast<float>(119 + dy),
                      static_cast<float>(w), 32, 16, box);
        drawText(0, text, 700 - w + w / 2, 122 + dy, label, 1);
    }
    if (first > 0) drawText(0, "...", 372, 92, theme.textDim, 1);
    if (last < n) {
        drawText(0, "...", 372, kMoreBelowY - kRowHeight * (kStoreRows - rows), theme.textDim, 1);
    }

    const store::StoreModule& module = store.modules[storeSelection];
    const bool installed = store.isInstalled(module);
    const bool update = store.hasUpdate(module);
    fillRoundRect(740, 104, 508, 520, theme.radius, theme.panel);
    drawTextBox(2, module.name, kDetailsX, kNameY, kDetailsWrap, kSystemsY - kNameY, theme.text);
    drawTextBox(0, module.systems, kDetailsX, kSystemsY, kDetailsWrap, kDescY - kSystemsY,
                theme.accent);
    drawTextBox(0, module.desc, kDetailsX, kDescY, kDetailsWrap, kSourceY - kDescY, theme.text);
    drawTextBox(0, storeSourceLine(module), kDetailsX, kSourceY, kDetailsWrap, kLicenseY - kSourceY,
                theme.textDim);
    drawTextBox(0, "License: " + module.license, kDetailsX, kLicenseY, kDetailsWrap,
                kInstallsY - kLicenseY, theme.textDim);
    drawTextBox(0, "Installs to " + platform::shownPath(module.dest), kDetailsX, kInstallsY,
                kDetailsWrap, kVersionY - kInstallsY, theme.textDim);
    if (installed) {
        const std::string version = store.installedVersion(module);
        drawTextBox(0,
                    version.empty() || version == "installed" ? "Installed"
                                                              : "Installed version: " + version,
                    kDetailsX, kVersionY, kDetailsWrap, kDetailsBottom - kVersionY, theme.accent);
    }

    std::vector<ButtonHint> hints = {buttonHint(kGlyphX, "Check updates")};
    if (installed) hints.push_back(buttonHint(kGlyphY, "Remove"));
    hints.push_back(buttonHint(kGlyphB, "Back"));
    hints.push_back(buttonHint(kGlyphA, update ? "Update" : installed ? "Reinstall" : "Install"));
    drawButtonHints(hints);
}

}  // namespace ui
