#pragma once
// The data folder's well-known places, as console paths: everything the program keeps lies in
// kConfigFolder, what the emulator runner reads and writes in kRunnerConfigFolder. Every
// component names these files and folders through this table.

#include <cstddef>

#define QX_CONFIG "sdmc:/config/quorvex"
#define QX_RUNNER_CONFIG "sdmc:/config/quorvex-pellion"

namespace platform {

inline constexpr const char* kConfigRoot = "sdmc:/config";
inline constexpr const char* kConfigFolder = QX_CONFIG;
// The Store's emulators, a folder each.
inline constexpr const char* kEmulatorsFolder = "sdmc:/emulators";
// The Store's working place: one folder per running install, named for its module, and the
// kept 7-Zip extractor.
inline constexpr const char* kStoreWorkFolder = "sdmc:/emulators/.quorvex";
// The file an install puts into its working folder before anything else: what holds it is the
// Store's to delete, any other folder there is the user's.
inline constexpr const char* kStoreWorkMarker = ".qxwork";

// Configuration and records.
inline constexpr const char* kSystemsFile = QX_CONFIG "/systems.ini";
// The shipped systems.ini of the release before, which tells the user's edits from old lines.
inline constexpr const char* kPreviousSystemsFile = QX_CONFIG "/systems-previous.ini";
inline constexpr const char* kSettingsFile = QX_CONFIG "/settings.ini";
inline constexpr const char* kSettingsSyncFile = QX_CONFIG "/settings-sync.ini";
inline constexpr const char* kLibraryFile = QX_CONFIG "/library.tsv";
inline constexpr const char* kLibrarySnapshotFile = QX_CONFIG "/library-snapshot.tsv";
// The snapshot with a rename batch's rows, written whole before rename-undo.tsv learns of them.
inline constexpr const char* kStagedSnapshotFile = QX_CONFIG "/library-snapshot.tsv.renamed";
inline constexpr const char* kRomFoldersFile = QX_CONFIG "/rom-folders";
inline constexpr const char* kJournalFolder = QX_CONFIG "/journal";
inline constexpr const char* kAccountFile = QX_CONFIG "/account.ini";
inline constexpr const char* kCloudFile = QX_CONFIG "/cloud.ini";
inline constexpr const char* kRetroAchievementsFile = QX_CONFIG "/retroachievements.ini";
inline constexpr const char* kCaCertFile = QX_CONFIG "/cacert.pem";
inline constexpr const char* kControllerMappingsFile = QX_CONFIG "/gamecontrollerdb.txt";
inline constexpr const char* kRenameUndoFile = QX_CONFIG "/rename-undo.tsv";
inline constexpr const char* kDatsFolder = QX_CONFIG "/dats";
inline constexpr const char* kStoreCatalogFile = QX_CONFIG "/store-pc.ini";
inline constexpr const char* kStoreInstalledFile = QX_CONFIG "/store-pc-installed.tsv";
// Listed by the backup set, which takes it only when a file of that name exists; the store
// keeps its install records in kStoreInstalledFile.
inline constexpr const char* kBackupStoreListFile = QX_CONFIG "/store-installed.tsv";

// The most bytes a read takes of the files above that more than one part reads
// (platform/whole_file.h): well beyond what each holds. A larger one isn't the program's and is
// left unread, as a file that can't be read.
inline constexpr size_t kSettingsFileBytes = 512 * 1024;
inline constexpr size_t kAccountFileBytes = 64 * 1024;  // account.ini and cloud.ini: a few keys
inline constexpr size_t kRetroAchievementsFileBytes = 64 * 1024;

// The data folder's own mark: an id made once, when the first start finds none, that tells this
// data folder from an empty folder or another install standing at its path (a drive plugged back
// is known again by it). Never backed up or copied onto another install.
inline constexpr const char* kDataFolderMarkFile = QX_CONFIG "/data-folder-id.txt";

// What one launch leaves for the next start.
inline constexpr const char* kLastLaunchFile = QX_CONFIG "/last-launch.txt";
inline constexpr const char* kLastSessionFile = QX_CONFIG "/last-session.txt";
inline constexpr const char* kLastErrorFile = QX_CONFIG "/last-error.txt";
inline constexpr const char* kNowPlayingFile = QX_CONFIG "/now-playing.txt";
inline constexpr const char* kSessionJsonFile = QX_CONFIG "/session.json";

// Games' own files.
inline constexpr const char* kSavesFolder = QX_CONFIG "/saves";
inline constexpr const char* kStatesFolder = QX_CONFIG "/states";
inline constexpr const char* kEngineFolder = QX_CONFIG "/engine";
inline constexpr const char* kCheatsFolder = QX_CONFIG "/cheats";
inline constexpr const char* kNoCheatsFolder = QX_CONFIG "/cheats/_none";
inline constexpr const char* kBackupsFolder = QX_CONFIG "/backups";

// Look.
inline constexpr const char* kThemesFolder = QX_CONFIG "/themes";
inline constexpr const char* kFontsFolder = QX_CONFIG "/fonts";
// The built-in theme's fonts; the build defines their file names from setup/fonts.txt.
inline constexpr const char* kRegularFontFile = QX_CONFIG "/fonts/" QX_REGULAR_FONT;
inline constexpr const char* kBoldFontFile = QX_CONFIG "/fonts/" QX_BOLD_FONT;
inline constexpr const char* kTitleFontFile = QX_CONFIG "/fonts/" QX_TITLE_FONT;

// The log, caches and markers.
inline constexpr const char* kLogsFolder = QX_CONFIG "/logs";
inline constexpr const char* kCacheFolder = QX_CONFIG "/cache";
inline constexpr const char* kThumbListsFolder = QX_CONFIG "/cache/thumbs";
inline constexpr const char* kBoxArtMissingFile = QX_CONFIG "/cache/boxart-missing-v4.tsv";
inline constexpr const char* kBoxArtRetryFile = QX_CONFIG "/cache/boxart-retry.tsv";
inline constexpr const char* kCrashReportedFile = QX_CONFIG "/cache/crash-reported.txt";
inline constexpr const char* kDolphinLogReportedFile = QX_CONFIG "/cache/dolphin-log-reported.txt";
inline constexpr const char* kUsageFile = QX_CONFIG "/cache/usage.tsv";
inline constexpr const char* kCloudSyncStateFile = QX_CONFIG "/cache/cloud-sync.tsv";
inline constexpr const char* kUsageSentFile = QX_CONFIG "/cache/usage-sent.txt";
inline constexpr const char* kUpdateFolder = QX_CONFIG "/update";
inline constexpr const char* kUpdateArchiveFile = QX_CONFIG "/update/quorvex-halvorn.zip";
inline constexpr const char* kUpdateInstalledFile = QX_CONFIG "/update/installed-build.txt";
inline constexpr const char* kUpdateRefusedFile = QX_CONFIG "/update/unwritable-build.txt";

// RetroArch's: the settings that Debian's RetroArch is started with on top of the user's own
// (--appendconfig), so that its saves and states land in the folders the backups and the cloud
// sync take.
inline constexpr const char* kRetroArchConfigFile = "sdmc:/retroarch/quorvex.cfg";
inline constexpr const char* kRetroArchSavesFolder = "sdmc:/retroarch/saves";
inline constexpr const char* kRetroArchStatesFolder = "sdmc:/retroarch/states";
// Where the Store's RetroArch for Windows keeps them without those settings: beside its program.
// What lies there is moved into the folders above once (moveStoreRetroArchSaves); what can't
// move, and what a RetroArch started without the settings puts there later, is taken from here.
inline constexpr const char* kStoreRetroArchSavesFolder = "sdmc:/emulators/retroarch/saves";
inline constexpr const char* kStoreRetroArchStatesFolder = "sdmc:/emulators/retroarch/states";
// The Store's RetroArch's info files of the cores, which name each core as that RetroArch names
// its folders of saves and states.
inline constexpr const char* kStoreRetroArchInfoFolder = "sdmc:/emulators/retroarch/info";
// Written once what lay beside the Store's RetroArch has been moved.
inline constexpr const char* kStoreRetroArchSavesMovedFile = QX_CONFIG "/retroarch-saves-moved.txt";

// The emulator runner's.
inline constexpr const char* kRunnerConfigFolder = QX_RUNNER_CONFIG;
inline constexpr const char* kRunnerOptionsFolder = QX_RUNNER_CONFIG "/options";
inline constexpr const char* kPcsxOptionsFile = QX_RUNNER_CONFIG "/options/pcsx_rearmed.opt";
inline constexpr const char* kRunnerSavesFolder = QX_RUNNER_CONFIG "/saves";
inline constexpr const char* kRunnerCheatsFolder = QX_RUNNER_CONFIG "/cheats";
inline constexpr const char* kRemapsFolder = QX_RUNNER_CONFIG "/remaps";
inline constexpr const char* kRunnerLogFile = QX_RUNNER_CONFIG "/last-run.log";

// The folders whose saves and save states the emulators name after the game's file, each with
// its subfolders (a core's, a content folder's, an engine's) and a content folder's core folders
// (RetroArch sorting by both): RetroArch's (and those beside the Store's RetroArch), the
// runner's saves/<core>, the built-in engines' saves and states/<engine>. A game that is
// renamed takes its files there along.
inline constexpr const char* kGameSaveFolders[] = {kRetroArchSavesFolder,
                                                   kRetroArchStatesFolder,
                                                   kStoreRetroArchSavesFolder,
                                                   kStoreRetroArchStatesFolder,
                                                   kRunnerSavesFolder,
                                                   kSavesFolder,
                                                   kStatesFolder};

}  // namespace platform

#undef QX_CONFIG
#undef QX_RUNNER_CONFIG
