/*
 * Turns renames into lines of a text journal and reads them back into two lists, the batch's
 * renames and its undo's. Writers build a line with journalText and pass it to writeLine on a file
 * from openJournalForMore, or let appendToJournal do the opening and closing for a single line.
 * readJournal goes through the text once, letting each mark change how the lines around it are
 * taken. The step hook is the one state kept between calls.
 */
#include "tools/rename_journal.h"

#include <functional>
#include <utility>

#include "platform/data_paths.h"
#include "platform/file_shims.h"
#include "platform/text_utils.h"
#include "platform/whole_file.h"

namespace tools {

// Matched against whole lines, so changing a mark's text would make journals already on disk read
// differently: an unknown line without a TAB is passed over.
const char* const kBatchMark = "#renames";
const char* const kSkippedMark = "#skipped";
const char* const kMovedMark = "#records moved";
const char* const kUndoMark = "#undo";
const char* const kRestoredMark = "#records restored";

namespace {

const char* const kSaveMark = "#save";
const char* const kPresentMark = "#present";

// A local static is built at its first use, so the hook exists however early another file's
// start-up code asks for it.
std::function<void()>& stepHook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

void renameStep() {
    if (stepHook()) stepHook()();
}

void setRenameStepHookForTest(std::function<void()> hook) {
    stepHook() = std::move(hook);
}

// The flush hands the line to the system before the caller goes on to the rename it announces;
// without it the line could still sit in the buffer when the program is killed.
bool writeLine(FILE* file, const std::string& line) {
    renameStep();
    return std::fprintf(file, "%s\n", line.c_str()) > 0 && std::fflush(file) == 0;
}

std::string renameLine(const FixRename& rename) {
    return rename.folder + "\t" + rename.from + "\t" + rename.to;
}

std::string journalText(const FixRename& rename, bool save) {
    return save ? std::string(kSaveMark) + "\n" + renameLine(rename) : renameLine(rename);
}

std::string journalText(const JournalLine& line) {
    if (line.present) return std::string(kPresentMark) + "\n" + renameLine(line.rename);
    return journalText(line.rename, line.save);
}

// `sizeOnly` has no place in the journal, so it is false here as in the lines readJournal gives,
// and the two compare equal.
FixRename reversed(const FixRename& rename) {
    return {rename.folder, rename.to, rename.from, false};
}

std::vector<FixRename> gamesOf(const std::vector<JournalLine>& lines) {
    std::vector<FixRename> games;
    for (const JournalLine& line : lines) {
        if (!line.save && !line.present) games.push_back(line.rename);
    }
    return games;
}

std::set<std::string> renameLinesOf(const std::vector<JournalLine>& lines) {
    std::set<std::string> renames;
    for (const JournalLine& line : lines) renames.insert(renameLine(line.rename));
    return renames;
}

RenameJournal readJournal() {
    RenameJournal journal;
    std::string text;
    // Two lines per renamed file, 50,000 files and more. What isn't a plain file of that size
    // isn't a journal of this program's, and stays as it is.
    if (platform::nothingRead(
            platform::readWholeFile(platform::kRenameUndoFile, text, 256 * 1024 * 1024)))
        return journal;
    journal.present = true;
    journal.endsWithLineEnd = text.empty() || text.back() == '\n';
    // Rename lines and #skipped act on this list; #undo switches it for the rest of the text.
    std::vector<JournalLine>* section = &journal.applied;
    bool saveNext = false;
    bool presentNext = false;
    for (const std::string& line : platform::splitLines(text)) {
        // A mark holds for the very next line only, whatever that is, so both flags are taken and
        // cleared before the line is looked at.
        const bool save = saveNext;
        const bool present = presentNext;
        saveNext = presentNext = false;
        if (line == kSaveMark) {
            saveNext = true;
        } else if (line == kPresentMark) {
            presentNext = true;
        } else if (line == kBatchMark) {
            journal.batchMarked = true;
        } else if (line == kSkippedMark) {
            if (!section->empty()) section->pop_back();
        } else if (line == kMovedMark) {
            journal.recordsMoved = true;
        } else if (line == kUndoMark) {
            journal.undoing = true;
            section = &journal.undone;
        } else if (line == kRestoredMark) {
            journal.recordsRestored = true;
        } else {
            const size_t first = line.find('\t');
            if (first == std::string::npos) continue;
            const size_t second = line.find('\t', first + 1);
            if (second == std::string::npos) continue;
            // For "f TAB a TAB b", `first` is 1 and `second` 3: folder "f", from "a", to "b".
            section->push_back({{line.substr(0, first), line.substr(first + 1, second - first - 1),
                                 line.substr(second + 1), false},
                                save,
                                present});
        }
    }
    return journal;
}

FILE* openJournalForMore(const RenameJournal& journal) {
    FILE* file = platform::openFile(platform::kRenameUndoFile, "a");
    if (file && !journal.endsWithLineEnd && std::fputc('\n', file) == EOF) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

namespace {

// Whether the journal's last byte ends a line (or there is none): read at its end alone, so
// that a mark added to a journal of thousands of lines costs what it writes.
bool journalEndsWithLineEnd() {
    FILE* file = platform::openFile(platform::kRenameUndoFile, "rb");
    if (!file) return true;
    // Seeking back one byte fails in an empty file, which counts as ended.
    const bool ends = std::fseek(file, -1, SEEK_END) != 0 || std::fgetc(file) == '\n';
    std::fclose(file);
    return ends;
}

}  // namespace

bool appendToJournal(const std::string& line) {
    // Only the field that openJournalForMore looks at is filled in.
    RenameJournal tail;
    tail.endsWithLineEnd = journalEndsWithLineEnd();
    FILE* file = openJournalForMore(tail);
    if (!file) return false;
    const bool written = writeLine(file, line);
    // fclose stands first so that the file is closed even when the write failed.
    return std::fclose(file) == 0 && written;
}

}  // namespace tools
