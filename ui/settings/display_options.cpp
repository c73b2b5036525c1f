#include "ui/settings/display_options.h"

namespace ui {

DisplayOptions displayOptions;

}  // namespace ui
