#include <string>

#include "library/journal.h"
#include "platform/file_shims.h"
#include "platform/folder_trees.h"
#include "platform/path_mapping.h"
#include "platform/replace_file.h"
#include "platform/text_input_dialog.h"
#include "platform/text_utils.h"
#include "platform/utf8.h"
#include "ui/overlays/game_options.h"
#include "ui/session/app.h"
#include "ui/session/data_folder_away.h"
#include "ui/session/toast.h"

namespace ui {

namespace {

constexpr size_t kHeaderBytes = 60;
constexpr int kNoteLength = 200;
constexpr size_t kAnswerBytes = 512;

bool exists(const std::string& path) {
    platform::FileStat status;
    return platform::statPath(path.c_str(), &status) == 0;
}

// The note replaced whole, so that a failed write (or the cloud sync reading the folder
// meanwhile) never sees half a note.
bool writeNote(const std::string& folder, const std::string& text) {
    platform::makeFolderPath(platform::nativePath(folder), 0777);
    return platform::replaceFileContents(platform::nativePath(folder + "/note"), text);
}

}  // namespace

void editGameNote(App& app, const library::Game& game) {
    const library::System& system = app.systems[static_cast<size_t>(game.system)];
    const std::string key = library::gameKey(system.romFolder, game.file);
    // The note lies in the data folder: an empty one would be read in place of the user's.
    if (refusedWhileDataFolderAway(app)) return;
    const std::string current = library::readNote(key);

    platform::TextInputConfig config;
    if (platform::textInputCreate(config, 0) != 0) return;
    platform::textInputSetPlain(config);
    // Cut on a character boundary: half a character would show as a broken glyph.
    platform::textInputSetHeader(config,
                                 platform::utf8Cut("Note for " + game.title, kHeaderBytes).c_str());
    platform::textInputSetGuide(config, "Where you are, what to do next...");
    platform::textInputSetInitial(config, current.c_str());
    platform::textInputSetMaxLength(config, kNoteLength);
    char answer[kAnswerBytes] = {};
    const int result = platform::textInputShow(config, answer, sizeof answer);
    platform::textInputClose(config);
    if (result != 0) return;
    answer[sizeof answer - 1] = '\0';

    const std::string text = platform::trim(answer);
    const std::string folder = library::journalDir(key);
    const std::string path = folder + "/note";
    if (text.empty()) {
        platform::removePath(path.c_str());
        if (exists(path)) {
            toast(app, "Couldn't remove the note");
            return;
        }
        if (app.optionsJournalKey == key) app.optionsNote.clear();
        toast(app, "Note removed");
        return;
    }
    if (!writeNote(folder, text)) {
        toast(app, "Couldn't save the note");
        return;
    }
    if (app.optionsJournalKey == key) app.optionsNote = text;
    toast(app, "Note saved");
}

}  // namespace ui
