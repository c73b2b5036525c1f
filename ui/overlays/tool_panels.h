#pragma once
// The two panels of the library tools over the current screen: the library check's findings
// and the file-name check's rename preview. Each takes all input while it is open.
#include <cstdint>

namespace ui {

class App;
struct FrameInput;

// Lines or rows one page of either panel shows.
inline constexpr int32_t kToolPanelPage = 8;

// Up and Down scroll; Y accepts the files as they are now (when any is listed); A or B close.
void libraryCheckInput(App& app, const FrameInput& input);
// Up and Down scroll; A renames them all; B closes with nothing renamed. While Rename all or
// Undo runs (the preview shows it), B stops it.
void renamePreviewInput(App& app, const FrameInput& input);

}  // namespace ui
