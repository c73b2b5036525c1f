#include "platform/update_swap.h"

#include <cstdio>
#include <mutex>

#include "platform/file_shims.h"
#include "platform/no_replace_rename.h"
#include "platform/text_utils.h"
#include "platform/ticks.h"
#include "platform/whole_file.h"

namespace platform {

const char* const kUpdateSwapJournal = "quorvex-update.qxswap";

namespace {

std::mutex hookMutex;
std::function<bool()> stepHook;

bool exists(const std::string& path) {
    FileStat status;
    return statPath(path.c_str(), &status) == 0 || isSymbolicLink(path.c_str());
}

// An archive's names may hold tabs and line ends; the journal's lines must not.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            static const char digits[] = "0123456789ABCDEF";
            const unsigned char byte = static_cast<unsigned char>(c);
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool unescaped(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return false;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

const char* const forwardMark = "forward";
const char* const backMark = "back";

bool parseJournal(const std::string& text, bool& back, std::vector<SwapFile>& files) {
    const std::vector<std::string> lines = splitLines(text);
    if (lines.empty() || (lines[0] != forwardMark && lines[0] != backMark)) return false;
    back = lines[0] == backMark;
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        const size_t tab = lines[i].find('\t');
        if (tab == std::string::npos) return false;
        SwapFile file;
        if (!unescaped(lines[i].substr(0, tab), file.rel) ||
            !unescaped(lines[i].substr(tab + 1), file.aside) || file.rel.empty()) {
            return false;
        }
        files.push_back(std::move(file));
    }
    return true;
}

// One swap or repair over the journal's files. `stopped` is set once the test hook has said
// stop: from then on nothing is touched.
struct SwapRun {
    const std::string& folder;
    const std::vector<SwapFile>& files;
    bool stopped = false;

    std::string path(const std::string& rel) const { return folder + "/" + rel; }
    std::string journal() const { return path(kUpdateSwapJournal); }

    bool allowed() {
        if (!stopped && !swapStepAllowed()) stopped = true;
        return !stopped;
    }

    bool writeJournal(bool back) {
        if (!allowed()) return false;
        std::string text = std::string(back ? backMark : forwardMark) + "\n";
        for (const SwapFile& file : files) {
            text += escaped(file.rel) + "\t" + escaped(file.aside) + "\n";
        }
        // The temporary's name is one the start-up sweep removes, should a kill leave it.
        const std::string temporary = journal() + ".qxtmp";
        FILE* out = openNewFile(temporary.c_str(), "wb", 0644);
        if (!out) return false;
        const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
        if (std::fclose(out) != 0 || !written ||
            renamePath(temporary.c_str(), journal().c_str()) != 0) {
            removePath(temporary.c_str());
            return false;
        }
        return true;
    }

    bool removeJournal() { return allowed() && removePath(journal().c_str()) == 0; }

    // Every file not yet swapped still has its temporary.
    bool canGoForward() const {
        for (const SwapFile& file : files) {
            if (!exists(path(file.rel) + ".qxtmp") && !exists(path(file.rel))) return false;
        }
        return true;
    }

    // Idempotent: a file whose temporary is gone is in already.
    bool forwardOne(const SwapFile& file) {
        const std::string target = path(file.rel);
        const std::string temporary = target + ".qxtmp";
        if (!exists(temporary)) return true;
        if (!file.aside.empty() && exists(target) && !exists(path(file.aside))) {
            if (!allowed()) return false;
            if (renamePathNoReplace(target.c_str(), path(file.aside).c_str()) != 0) return false;
        }
        return allowed() && renamePath(temporary.c_str(), target.c_str()) == 0;
    }

    // Idempotent as well: an old file no longer at its aside name is back already.
    bool backOne(const SwapFile& file) {
        const std::string target = path(file.rel);
        const std::string temporary = target + ".qxtmp";
        bool ok = true;
        if (!file.aside.empty() && exists(path(file.aside))) {
            if (!allowed()) return false;
            if (renamePath(path(file.aside).c_str(), target.c_str()) != 0) {
                // On Windows the new file may be the running program, which can be renamed but
                // not replaced: it goes aside first.
                if (!allowed()) return false;
                ok = exists(target) &&
                     renamePath(target.c_str(), (target + ".undone.qxold").c_str()) == 0;
                if (!allowed()) return false;
                ok = ok && renamePath(path(file.aside).c_str(), target.c_str()) == 0;
            }
        } else if (file.aside.empty() && !exists(temporary) && exists(target)) {
            if (!allowed()) return false;
            ok = removePath(target.c_str()) == 0;
        }
        if (exists(temporary)) {
            if (!allowed()) return false;
            ok = removePath(temporary.c_str()) == 0 && ok;
        }
        return ok;
    }

    // The journal says "back" before the first file goes back, so that a kill part-way never
    // lets the next start take the files already back for swapped ones.
    bool backAll(bool markedBack) {
        if (!markedBack && !writeJournal(true)) return false;
        bool ok = true;
        for (auto file = files.rbegin(); file != files.rend() && !stopped; ++file) {
            ok = backOne(*file) && ok;
        }
        return ok && !stopped && removeJournal();
    }
};

}  // namespace

std::string freeAsideName(const std::string& folder, const std::string& rel) {
    const std::string plain = rel + ".qxold";
    const std::string plainPath = folder + "/" + plain;
    if (!exists(plainPath) || removePath(plainPath.c_str()) == 0) return plain;
    for (uint32_t tick = platformTicks();; ++tick) {
        const std::string ticked = rel + "." + std::to_string(tick) + ".qxold";
        if (!exists(folder + "/" + ticked)) return ticked;
    }
}

size_t swapUpdateFiles(const std::string& folder, const std::vector<SwapFile>& files,
                       const std::function<bool(size_t)>& maySwap) {
    if (files.empty()) return 0;
    SwapRun run{folder, files};
    if (!run.writeJournal(false)) {
        if (!run.stopped) run.backAll(false);
        return 0;
    }
    size_t failed = files.size();
    for (size_t i = 0; i < files.size(); ++i) {
        if ((maySwap && !maySwap(i)) || !run.forwardOne(files[i])) {
            failed = i;
            break;
        }
    }
    if (run.stopped) return failed == files.size() ? 0 : failed;
    if (failed == files.size()) {
        if (run.removeJournal()) return failed;
        if (run.stopped) return 0;
        // A journal that can't go would have the next start sweep nothing; the files are in.
        return failed;
    }
    run.backAll(false);
    return failed;
}

SwapRepair finishUpdateSwap(const std::string& folder) {
    const std::string journal = folder + "/" + kUpdateSwapJournal;
    std::string text;
    // A line per file of the update: a few hundred lines. What isn't a regular file of that
    // size, this program never wrote, and it stays as it is.
    if (nothingRead(readWholeFile(journal, text, 16 * 1024 * 1024))) return SwapRepair::none;
    bool back = false;
    std::vector<SwapFile> files;
    if (!parseJournal(text, back, files)) {
        // Not a journal this program wrote (it is written whole through a rename): nothing in
        // it can be followed.
        removePath(journal.c_str());
        return SwapRepair::none;
    }
    SwapRun run{folder, files};
    if (!back && run.canGoForward()) {
        bool ok = true;
        for (const SwapFile& file : files) {
            if (!run.forwardOne(file)) {
                ok = false;
                break;
            }
        }
        if (run.stopped) return SwapRepair::failed;
        if (ok) return run.removeJournal() ? SwapRepair::finished : SwapRepair::failed;
    }
    return run.backAll(back) ? SwapRepair::undone : SwapRepair::failed;
}

const char* swapRepairText(SwapRepair repair) {
    switch (repair) {
        case SwapRepair::none:
            break;
        case SwapRepair::finished:
            return "an update that was cut short has been finished";
        case SwapRepair::undone:
            return "an update that was cut short has been undone: the old program stays";
        case SwapRepair::failed:
            return "an update that was cut short could be neither finished nor undone";
    }
    return "";
}

bool swapStepAllowed() {
    std::function<bool()> hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        hook = stepHook;
    }
    return !hook || hook();
}

void setSwapStepHookForTest(std::function<bool()> hook) {
    std::lock_guard<std::mutex> lock(hookMutex);
    stepHook = std::move(hook);
}

}  // namespace platform
